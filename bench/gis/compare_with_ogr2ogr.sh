#!/usr/bin/env bash
# Read time and peak memory of our shapefile reader beside GDAL's ogr2ogr on
# the same files in the same run, best of three rounds.
#   bash bench/gis/compare_with_ogr2ogr.sh [path/to/gis_bench]   (a release build)
set -euo pipefail
bench="${1:-build/release/bench/gis/gis_bench}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
"$bench" --make "$dir"
times="%e s wall, %U s user, %S s system, peak %M KB"
for name in points polygons; do
  ls -l "$dir/$name.shp" | awk '{print $5 " bytes in " $9}'
  for round in 1 2 3; do
    /usr/bin/time -f "  pelagor reader: $times" "$bench" --read "$dir" "$name" >/dev/null
    /usr/bin/time -f "  ogr2ogr (Memory): $times" ogr2ogr -f Memory /dev/null "$dir/$name.shp"
  done
  /usr/bin/time -f "  ogr2ogr (CSV to /dev/null): $times" \
    ogr2ogr -f CSV /vsistdout/ "$dir/$name.shp" -lco GEOMETRY=AS_WKT >/dev/null
done
