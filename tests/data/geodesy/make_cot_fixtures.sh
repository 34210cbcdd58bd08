#!/bin/sh
# Writes the control-point library fixture by hand: one pair per line,
# residuals with three decimals, the use flags, the measured name last, and
# the "[CORRECT]" line. GBK text, CR LF line ends.
# Run from this folder: sh make_cot_fixtures.sh
set -e
{
printf '%s\r\n' \
  'P1,3000.5,500.25,10,30.1530,114.3015,20.5,0.012,-0.046,Y,Y,G1,' \
  '控制点二,3312345.678,512345.432,45.120,30.0415123,114.1005678,58.3,0.000,0.000,Y,N,测站2,' \
  'K3,3313000,511000,40,30.05,114.11,52.25,1.250,-0.500,N,Y,G3,' \
  'K4,3314000.1,510000.2,41.5,30.0612,114.0955,53.5,0.000,0.000,N,N,,' \
  '[CORRECT]C1,3312000,512000,44,30.04,114.1,57,0.000,0.000,Y,Y,GC,'
} | iconv -f UTF-8 -t GBK > library.cot
