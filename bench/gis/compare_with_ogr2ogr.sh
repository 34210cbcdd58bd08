#!/usr/bin/env bash
# Read time and peak memory of our shapefile reader beside GDAL's ogr2ogr on
# the same files in the same run.
#   bash bench/gis/compare_with_ogr2ogr.sh [path/to/gis_bench]
set -euo pipefail
bench="${1:-build/bench/gis/gis_bench}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
"$bench" --make "$dir"
for name in points polygons; do
  ls -l "$dir/$name.shp" | awk '{print $5 " bytes in " $9}'
  /usr/bin/time -f "  pelagor reader: %e s, peak %M KB" "$bench" --read "$dir" "$name" >/dev/null
  /usr/bin/time -f "  ogr2ogr (Memory): %e s, peak %M KB" ogr2ogr -f Memory /dev/null "$dir/$name.shp"
  /usr/bin/time -f "  ogr2ogr (CSV to /dev/null): %e s, peak %M KB" \
    ogr2ogr -f CSV /vsistdout/ "$dir/$name.shp" -lco GEOMETRY=AS_WKT >/dev/null
done
