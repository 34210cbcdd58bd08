#!/usr/bin/env bash
# Read time and peak memory of our DXF reader beside GDAL's DXF driver on the same
# 38 MB site plan in the same run, then the drawing benchmarks.
#   bash bench/mapview/compare_with_gdal.sh [path/to/dxf_bench [benchmark flags]]   (a release build)
set -euo pipefail
bench="${1:-build/release/bench/mapview/dxf_bench}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
"$bench" --make "$dir"
ls -l "$dir/site.dxf" | awk '{print $5 " bytes in " $9}'
for round in 1 2 3; do
  /usr/bin/time -f "  pelagor reader: %e s wall, %U s user, %S s system, peak %M KB" "$bench" --read "$dir/site.dxf" >/dev/null
  /usr/bin/time -f "  ogr2ogr (Memory): %e s wall, %U s user, %S s system, peak %M KB" ogr2ogr -f Memory /dev/null "$dir/site.dxf"
done
"$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "${@:2}"
