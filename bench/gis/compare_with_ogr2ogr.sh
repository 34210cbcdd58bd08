#!/usr/bin/env bash
# Our shapefile reader as a program beside GDAL's ogr2ogr on the same files: points
# at 20,000, 200,000 and 2,000,000, and 20,000 polygons of 250 vertices, the two
# taking turns round by round in fresh processes.
# gis_bench writes the files; gis_read, beside it, is the reader as a program.
#   bash bench/gis/compare_with_ogr2ogr.sh [path/to/gis_bench [rounds]]   (a release build)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
. "$here/scripts/bench_pairs.sh"
bench="${1:-build/release/bench/gis/gis_bench}"
rounds="${2:-${PELAGOR_BENCH_ROUNDS:-5}}"
reader="$(dirname "$bench")/gis_read"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
"$bench" --make "$dir"
"$bench" --make-points "$dir" points_20k 20000
"$bench" --make-points "$dir" points_2m 2000000
for row in points_20k:20,000 points:200,000 points_2m:2,000,000; do
  name=${row%%:*} count=${row#*:}
  ls -l "$dir/$name.shp" | awk '{print $5 " bytes in " $9}'
  pair_rounds "shp_$name" "$rounds" "$reader" "$dir" "$name" -- ogr2ogr -f Memory /dev/null "$dir/$name.shp"
  pair_row "shp_$name" "read a shapefile of $count points (ID and name) as a program" "GDAL ogr2ogr -f Memory" 0.3
done
ls -l "$dir/polygons.shp" | awk '{print $5 " bytes in " $9}'
pair_rounds shp_polygons "$rounds" "$reader" "$dir" polygons -- ogr2ogr -f Memory /dev/null "$dir/polygons.shp"
pair_row shp_polygons "read a shapefile of 20,000 polygons of 250 vertices as a program" "GDAL ogr2ogr -f Memory"
