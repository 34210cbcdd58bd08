#!/bin/sh
# Writes the ".par" fixtures line by line, as the coordinate-system file's
# key list gives them: CR LF line ends, GBK text, ten decimals for doubles.
# Run from this folder: sh make_par_fixtures.sh
set -e

crlf() { printf '%s\r\n' "$@"; }

{
crlf '[Soft Version]' '[szVersion]M4K2 V1.0' '[CorSysName]Vesk'
crlf '[TuoQiu Par]' '[szDatum]Beijing-54' '[szdDa]6378245.0000000000' '[szdDf]298.3000000000'
crlf '[Project Par]' '[nTouYin]0' '[szdCenter]0.0000000000' '[szlTx]0.0000000000' '[szlTy]500000.0000000000' \
     '[szdTk]1.0000000000' '[szdTlon]0.0000000000' '[szdTHigh]0.0000000000' '[szdProjectLat]0.0000000000'
crlf '[Seven Par]' '[nSevenPar]0' '[szddx]0.0000000000' '[szddy]0.0000000000' '[szddz]0.0000000000' \
     '[szdWx]0.0000000000' '[szdWy]0.0000000000' '[szdWz]0.0000000000' '[szddK]0.0000000000'
crlf '[Plan Par]' '[nDifang]0' '[szdCx1]0.0000000000' '[szdCy1]0.0000000000' '[szdCa1]0.0000000000' \
     '[szdCk1]0.0000000000' '[PlaneOrgx]0.0000000000' '[PlaneOrgy]0.0000000000'
crlf '[Ver Par]' '[VerParUsed]0' '[VerParVerMode]0' '[VerParVerAdd]0.0000000000' '[VerParVerEastSlope]0.0000000000' \
     '[VerParVerNorthSlope]0.0000000000' '[VerParVerOrgx]0.0000000000' '[VerParVerOrgy]0.0000000000'
crlf '[Nihe Par]' '[nNiheMode]0' '[szdNiheA0]0.0000000000' '[szdNiheA1]0.0000000000' '[szdNiheA2]0.0000000000' \
     '[szdNiheA3]0.0000000000' '[szdNiheA4]0.0000000000' '[szdNiheA5]0.0000000000' '[szdNiheX0]0.0000000000' \
     '[szdNiheY0]0.0000000000'
crlf '[Adjust Par]' '[UseNum]0' '[szdCorrectX]0.0000000000' '[szdCorrectY]0.0000000000' '[szdCorrectH]0.0000000000'
} > default.par

# Every field set, a Chinese name, negative values and vertical mode 2.
{
crlf '[Soft Version]' '[szVersion]M4K2 V1.0' '[CorSysName]武汉城建'
crlf '[TuoQiu Par]' '[szDatum]Xian-80' '[szdDa]6378140.0000000000' '[szdDf]298.2570000000'
crlf '[Project Par]' '[nTouYin]2' '[szdCenter]114.5000000000' '[szlTx]-3000000.1250000000' '[szlTy]38500000.0000000000' \
     '[szdTk]0.9999500000' '[szdTlon]114.0000000000' '[szdTHigh]35.5000000000' '[szdProjectLat]30.2500000000'
crlf '[Seven Par]' '[nSevenPar]1' '[szddx]-12.3456789012' '[szddy]115.2000000000' '[szddz]45.3000000000' \
     '[szdWx]0.0000012345' '[szdWy]-0.0000025000' '[szdWz]0.0000031000' '[szddK]0.0000042000'
crlf '[Plan Par]' '[nDifang]1' '[szdCx1]12.3000000000' '[szdCy1]-7.8000000000' '[szdCa1]0.0002000000' \
     '[szdCk1]1.0000150000' '[PlaneOrgx]3300000.0000000000' '[PlaneOrgy]500000.0000000000'
crlf '[Ver Par]' '[VerParUsed]1' '[VerParVerMode]2' '[VerParVerAdd]1.2500000000' '[VerParVerEastSlope]-0.0000120000' \
     '[VerParVerNorthSlope]0.0000340000' '[VerParVerOrgx]3310000.0000000000' '[VerParVerOrgy]510000.0000000000'
crlf '[Nihe Par]' '[nNiheMode]1' '[szdNiheA0]12.5000000000' '[szdNiheA1]0.0002100000' '[szdNiheA2]-0.0003300000' \
     '[szdNiheA3]0.0000000040' '[szdNiheA4]-0.0000000020' '[szdNiheA5]0.0000000060' '[szdNiheX0]3301000.5000000000' \
     '[szdNiheY0]501500.2500000000'
crlf '[Adjust Par]' '[UseNum]1' '[szdCorrectX]0.0120000000' '[szdCorrectY]-0.0340000000' '[szdCorrectH]0.0560000000'
} | iconv -f UTF-8 -t GBK > full.par
