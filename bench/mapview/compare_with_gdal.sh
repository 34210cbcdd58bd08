#!/usr/bin/env bash
# Our DXF reader as a program beside GDAL's DXF driver on the same site plans, 39 MB
# and 186 MB, and beside a loop that only reads the file and counts its lines (the
# least any reader does), each pair taking turns round by round in fresh processes;
# then the drawing benchmarks.
#   bash bench/mapview/compare_with_gdal.sh [path/to/dxf_bench [benchmark flags]]   (a release build)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
. "$here/scripts/bench_pairs.sh"
bench="${1:-build/release/bench/mapview/dxf_bench}"
rounds="${PELAGOR_BENCH_ROUNDS:-5}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
"$bench" --make "$dir"
"$bench" --make "$dir" 670000 big.dxf
for f in site big; do
  ls -l "$dir/$f.dxf" | awk '{print $5 " bytes in " $9}'
  size=$(du -m "$dir/$f.dxf" | cut -f1)
  pair_rounds "dxf_read_$f" "$rounds" "$bench" --read "$dir/$f.dxf" -- ogr2ogr -f Memory /dev/null "$dir/$f.dxf"
  pair_row "dxf_read_$f" "read a ${size} MB DXF site plan as a program" "GDAL ogr2ogr -f Memory" 0.25
  pair_rounds "dxf_read_${f}_vs_count" "$rounds" "$bench" --read "$dir/$f.dxf" -- "$bench" --count "$dir/$f.dxf"
  pair_row "dxf_read_${f}_vs_count" "read a ${size} MB DXF site plan as a program, beside only counting its lines" \
    "a loop that reads the file a megabyte at a time and counts its lines (dxf_bench --count)" 8
done
"$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "${@:2}"
