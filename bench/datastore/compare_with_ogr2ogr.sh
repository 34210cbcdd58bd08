#!/usr/bin/env bash
# Data files as whole processes, files in the page cache, the two sides taking
# turns in every round (medians are read from the rounds):
# - export 100,000 point features as a CSV coordinate list beside GDAL's ogr2ogr
#   writing the same points from a CSV of the data file's own fields;
# - open a data file of 100,000 vertices in a fresh process (lines and points);
# - the peak memory of opening and of saving a data file of 1,000,000 vertices,
#   against the file's size.
#   bash bench/datastore/compare_with_ogr2ogr.sh [path/to/datastore_bench [rounds]]   (a release build)
set -euo pipefail
bench="${1:-build/release/bench/datastore/datastore_bench}"
rounds="${2:-5}"
command -v ogr2ogr >/dev/null || { echo "compare_with_ogr2ogr: ogr2ogr is missing (scripts/setup installs it)" >&2; exit 1; }
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
"$bench" --make-points 100000 "$dir/points100k.sog"
"$bench" --make-points-csv 100000 "$dir/points100k.csv"
"$bench" --make-lines 100000 "$dir/lines100k.sog"
"$bench" --make-lines 1000000 "$dir/lines1M.sog"
times="%e s wall, %U s user, %S s system, peak %M KB"
for f in points100k.sog points100k.csv lines100k.sog lines1M.sog; do
  echo "$(stat -c %s "$dir/$f") bytes in $f"
  cat "$dir/$f" >/dev/null  # into the page cache
done

echo "export 100,000 points as CSV, $rounds rounds:"
for round in $(seq "$rounds"); do
  /usr/bin/time -f "  pelagor export: $times" "$bench" --export-csv "$dir/points100k.sog" "$dir/ours.csv"
  rm -f "$dir/gdal.csv"
  /usr/bin/time -f "  ogr2ogr export: $times" ogr2ogr -f CSV "$dir/gdal.csv" "$dir/points100k.csv" \
    -oo X_POSSIBLE_NAMES=X -oo Y_POSSIBLE_NAMES=Y -oo KEEP_GEOM_COLUMNS=NO -lco GEOMETRY=AS_XY
done
echo "  $(($(wc -l <"$dir/ours.csv") - 1)) rows written by ours, $(($(wc -l <"$dir/gdal.csv") - 1)) by ogr2ogr"

echo "open a data file of 100,000 vertices in a fresh process, $rounds rounds:"
for round in $(seq "$rounds"); do
  /usr/bin/time -f "  pelagor cold load lines: $times" "$bench" --load "$dir/lines100k.sog"
  /usr/bin/time -f "  pelagor cold load points: $times" "$bench" --load "$dir/points100k.sog"
done

echo "open and save a data file of 1,000,000 vertices, $rounds rounds:"
for round in $(seq "$rounds"); do
  /usr/bin/time -f "  pelagor load 1M: $times" "$bench" --load "$dir/lines1M.sog"
  /usr/bin/time -f "  pelagor save 1M: $times" "$bench" --save "$dir/lines1M.sog"
done
