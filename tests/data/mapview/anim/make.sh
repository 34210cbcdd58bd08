#!/usr/bin/env bash
# Makes the animated-picture fixtures with ImageMagick: 8 x 6 GIFs of plain colours.
#   three.gif  red for 20/100 s, lime for 3/100 s, blue for 50/100 s, looping
#   blue.gif   one blue frame with a delay of 7; red.gif one red frame
#   disposals.gif  frames that keep, restore and clear the canvas (below)
set -euo pipefail
IM=/usr/bin/convert
cd "$(dirname "$0")"
$IM -size 8x6 -delay 20 xc:red -delay 3 xc:lime -delay 50 xc:blue -loop 0 three.gif
$IM -size 8x6 -delay 7 xc:blue -loop 0 blue.gif
$IM -size 8x6 xc:red red.gif
# disposals.gif: a white screen, then frames smaller than it that keep, restore the
# canvas before them and clear to the background in turn
$IM -size 8x6 xc:white -dispose none -delay 10 \( -size 3x2 xc:red -repage +1+1 \) \
    -dispose previous -delay 20 \( -size 2x2 xc:blue -repage +4+2 \) \
    -dispose background -delay 30 \( -size 3x3 xc:lime -repage +2+3 \) \
    -dispose none -delay 40 \( -size 2x1 xc:yellow -repage +0+5 \) -loop 0 disposals.gif
