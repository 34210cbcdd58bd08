#!/usr/bin/env bash
# The tiles of the damaged-files rows: a 64 x 64 tile of one colour, and a 65 x 64 one
# (larger than its set says).
set -euo pipefail
cd "$(dirname "$0")"
convert -size 64x64 xc:"#3060a0" -quality 95 tile_64.jpg
convert -size 65x64 xc:"#c02020" -quality 95 tile_65.jpg
