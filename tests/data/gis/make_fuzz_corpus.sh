#!/usr/bin/env bash
# Seeds for the shapefile-set fuzz target, packed from the ogr2ogr fixtures:
# u32 LE .shp length, u32 LE .dbf length, .shp, .dbf, then the .prj text.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$here/fuzz_shapefile_set"
rm -rf "$out"
mkdir -p "$out"
for name in points pointszm lineszm polygons multipoints nullgeom; do
  /usr/bin/python3 - "$here/fixtures/$name" "$out/$name.bin" <<'PY'
import struct, sys
base, target = sys.argv[1], sys.argv[2]
shp = open(base + ".shp", "rb").read()
dbf = open(base + ".dbf", "rb").read()
prj = open(base + ".prj", "rb").read()
open(target, "wb").write(struct.pack("<II", len(shp), len(dbf)) + shp + dbf + prj)
PY
done
ls -l "$out"
