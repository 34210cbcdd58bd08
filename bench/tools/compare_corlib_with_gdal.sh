#!/usr/bin/env bash
# Reading the coordinate library as a program beside GDAL reading the same file
# as CSV (ogr2ogr -f Memory, which holds every feature as our reader does), at
# 10,000, 100,000 and 1,000,000 points, the two taking turns in each round
# (medians are read from the rounds); each side's peak memory against the file.
#   bash bench/tools/compare_corlib_with_gdal.sh [path/to/corlib_bench [rounds]]   (a release build)
set -euo pipefail
bench="${1:-build/release/bench/tools/corlib_bench}"
rounds="${2:-5}"
command -v ogr2ogr >/dev/null || { echo "compare_corlib_with_gdal: ogr2ogr is missing (scripts/setup installs it)" >&2; exit 1; }
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
times="%e s wall, %U s user, %S s system, peak %M KB"
for n in 10000 100000 1000000; do
  mkdir -p "$dir/lib$n"
  "$bench" --make "$n" "$dir/lib$n/CorLib.dat"
  echo "$(stat -c %s "$dir/lib$n/CorLib.dat") bytes in lib$n"
  cat "$dir/lib$n/CorLib.dat" >/dev/null  # into the page cache
  for round in $(seq "$rounds"); do
    /usr/bin/time -f "  pelagor read $n: $times" "$bench" --read "$dir/lib$n/CorLib.dat" >/dev/null
    /usr/bin/time -f "  ogr2ogr read $n: $times" ogr2ogr -f Memory /dev/null "CSV:$dir/lib$n/CorLib.dat" -oo HEADERS=NO
  done
done
