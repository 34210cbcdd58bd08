#!/bin/sh
# Seeds of the correction road's fuzz target. The first byte of an input picks
# the source (its value mod 3: caster, external port, network module) and the
# rest is cut into deliveries at each 0xFF byte.
set -e
cd "$(dirname "$0")/fuzz_correction_road"
printf '\000ICY 2\37700 OK\r\n' > caster_reply_split
printf '\002VARNO,OPEN,OK\r\nCONNECT\r\n\377NO CARRIER\r' > module_replies
printf '\000HTTP/1.1 401 Unauthorized\r\n\000ICY 200 OK\r\n' > refusal_and_zero
{ printf '\000ICY 200 OK\r\n\377'; cat ../../link/fuzz_rtcm2/station; } > caster_then_rtcm
