#!/usr/bin/env bash
# Makes the animated-picture fixtures with ImageMagick: 8 x 6 GIFs of plain colours.
#   three.gif  red for 20/100 s, lime for 3/100 s, blue for 50/100 s, looping
#   blue.gif   one blue frame with a delay of 7; red.gif one red frame
set -euo pipefail
IM=/usr/bin/convert
cd "$(dirname "$0")"
$IM -size 8x6 -delay 20 xc:red -delay 3 xc:lime -delay 50 xc:blue -loop 0 three.gif
$IM -size 8x6 -delay 7 xc:blue -loop 0 blue.gif
$IM -size 8x6 xc:red red.gif
