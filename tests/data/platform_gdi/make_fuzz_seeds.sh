#!/usr/bin/env bash
# Seeds of the drawing fuzz targets, from ImageMagick pictures.
# fuzz_png: small PNGs of several kinds and one cut short.
# fuzz_dib: BMP files turned into the target's layout: 40-byte header,
#           1024-byte palette area, 8 signed bytes of geometry, pixel rows.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
IM=/usr/bin/convert
mkdir -p fuzz_png fuzz_dib
$IM -size 9x5 -seed 1 plasma:fractal -depth 8 fuzz_png/rgb.png
$IM -size 9x5 -seed 2 plasma:fractal -type Palette fuzz_png/palette.png
$IM -size 9x5 -seed 3 plasma:fractal -type Grayscale -depth 8 -interlace PNG fuzz_png/grey_interlaced.png
$IM -size 9x5 -seed 4 plasma:fractal -alpha on -depth 16 fuzz_png/alpha16.png
head -c 60 fuzz_png/rgb.png > fuzz_png/cut.png
i=0
for opts in "-colors 2 -type Palette" "-colors 16" "-colors 200" "-type TrueColor"; do
  $IM -size 11x5 -seed $((10 + i)) plasma:fractal $opts -compress None "BMP3:$tmp/$i.bmp"
  /usr/bin/python3 - "$tmp/$i.bmp" "fuzz_dib/seed$i.bin" <<'PY'
import struct, sys
d = open(sys.argv[1], 'rb').read()
off = struct.unpack_from('<I', d, 10)[0]
header = d[14:54]
palette = d[54:off][:1024].ljust(1024, b'\0')
geometry = struct.pack('<8b', 1, 2, 6, 4, 0, 0, 11, 5)
open(sys.argv[2], 'wb').write(header + palette + geometry + d[off:])
PY
  i=$((i + 1))
done
