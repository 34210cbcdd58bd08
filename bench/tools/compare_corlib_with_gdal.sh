#!/usr/bin/env bash
# Reading the coordinate library as a program beside GDAL reading the same file
# as CSV (ogr2ogr -f Memory, which holds every feature as our reader does), at
# 10,000, 100,000 and 1,000,000 points, each pair taking turns round by round in
# fresh processes; each side's peak memory, and ours against the file's size.
#   bash bench/tools/compare_corlib_with_gdal.sh [path/to/corlib_bench [rounds]]   (a release build)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
. "$here/scripts/bench_pairs.sh"
bench="${1:-build/release/bench/tools/corlib_bench}"
rounds="${2:-${PELAGOR_BENCH_ROUNDS:-5}}"
command -v ogr2ogr >/dev/null || { echo "compare_corlib_with_gdal: ogr2ogr is missing (scripts/setup installs it)" >&2; exit 1; }
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
for shown in 10,000 100,000 1,000,000; do
  n=${shown//,/}
  mkdir -p "$dir/lib$n"
  "$bench" --make "$n" "$dir/lib$n/CorLib.dat"
  echo "$(stat -c %s "$dir/lib$n/CorLib.dat") bytes in lib$n"
  pair_row "corlib_read_$n" "read the coordinate library of $shown points as a program" "GDAL ogr2ogr -f Memory"
  pair_rounds "corlib_read_$n" "$rounds" "$bench" --read "$dir/lib$n/CorLib.dat" -- \
    ogr2ogr -f Memory /dev/null "CSV:$dir/lib$n/CorLib.dat" -oo HEADERS=NO
done
