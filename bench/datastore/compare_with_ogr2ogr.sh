#!/usr/bin/env bash
# Data files as whole processes, files in the page cache, rounds alternating
# (scripts/bench_pairs.sh; ratios are the medians of the rounds' ratios):
# - export 100,000 point features as a CSV coordinate list with grid coordinates
#   beside GDAL's ogr2ogr projecting the same points, from a CSV of the data
#   file's own fields, to the same Gauss-Kruger zone;
# - open a data file of 1,000,000 point features in a fresh process beside the
#   same load warm: the third of three loads in one process, timed inside it;
# - open a data file of 100,000 vertices in a fresh process (lines and points);
# - a full save of 100,000 and of 1,000,000 points (every line made anew, into a
#   file not there yet), timed inside its process, beside `dd conv=fsync` writing
#   the same bytes and beside the load of the same process;
# - the peak memory of opening data files of 1,000,000 points and of 1,000,000
#   vertices in lines, and of saving the lines, against the file's size.
#   bash bench/datastore/compare_with_ogr2ogr.sh [path/to/datastore_bench [rounds]]   (a release build)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
. "$here/scripts/bench_pairs.sh"
bench="${1:-build/release/bench/datastore/datastore_bench}"
rounds="${2:-${PELAGOR_BENCH_ROUNDS:-5}}"
command -v ogr2ogr >/dev/null || { echo "compare_with_ogr2ogr: ogr2ogr is missing (scripts/setup installs it)" >&2; exit 1; }
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
"$bench" --make-points 100000 "$dir/points100k.sog"
"$bench" --make-points-csv 100000 "$dir/points100k.csv"
"$bench" --make-lines 100000 "$dir/lines100k.sog"
"$bench" --make-points 1000000 "$dir/points1M.sog"
"$bench" --make-lines 1000000 "$dir/lines1M.sog"
for f in points100k.sog points100k.csv lines100k.sog points1M.sog lines1M.sog; do
  echo "$(stat -c %s "$dir/$f") bytes in $f"
  cat "$dir/$f" >/dev/null  # into the page cache
done

# ogr2ogr refuses to write over its last output: a fresh name each run.
gdal_export() {
  local out="$dir/gdal-$RANDOM$RANDOM.csv"
  ogr2ogr -f CSV "$out" "$dir/points100k.csv" -oo X_POSSIBLE_NAMES=X -oo Y_POSSIBLE_NAMES=Y \
    -oo KEEP_GEOM_COLUMNS=NO -lco GEOMETRY=AS_XY -s_srs EPSG:4326 \
    -t_srs "+proj=tmerc +lon_0=117 +k=1 +x_0=500000 +y_0=0 +ellps=GRS80 +units=m +no_defs"
  mv "$out" "$dir/gdal.csv"
}
export -f gdal_export
export dir
pair_rounds csv_export_100k "$rounds" "$bench" --export-csv "$dir/points100k.sog" "$dir/ours.csv" -- \
  bash -c gdal_export
pair_row csv_export_100k "export 100,000 point features as a CSV list with grid coordinates, as a program" \
  "GDAL ogr2ogr projecting the same points to the zone, CSV to CSV" 0.5
echo "  $(($(wc -l <"$dir/ours.csv") - 1)) rows written by ours, $(($(wc -l <"$dir/gdal.csv") - 1)) by ogr2ogr"

# The warm side is timed inside its process; its line has the summary's form,
# with no CPU or memory figures of its own.
"$bench" --load "$dir/points1M.sog"
for k in $(seq "$rounds"); do
  warm() {
    local load s
    load=$(cut -d' ' -f1 /proc/loadavg)
    s=$("$bench" --load-warm "$dir/points1M.sog")
    echo "pair-round: load_1M_points_fresh $k peer: $s s wall, 0 s user, 0 s system, peak 0 KB, load $load"
  }
  if [ $((k % 2)) -eq 1 ]; then
    pair_time load_1M_points_fresh "$k" ours /dev/null /dev/null "$bench" --load "$dir/points1M.sog"
    warm
  else
    warm
    pair_time load_1M_points_fresh "$k" ours /dev/null /dev/null "$bench" --load "$dir/points1M.sog"
  fi
done
pair_row load_1M_points_fresh "open a data file of 1,000,000 point features in a fresh process" \
  "the same load warm, third in one process (timed inside)" 1.5

# The full save, timed inside the process, beside the disk writing the same bytes
# (dd syncing them, as the save does) and beside the load that came before it in
# the same process. Lines in the summary's form; the sides inside one process
# carry no CPU or memory figures of their own.
for size in 100k 1M; do
  case "$size" in 100k) count=100,000 ;; *) count=1,000,000 ;; esac
  pair_row "save_anew_${size}_points_dd" "save a data file of $count points anew, every line made (timed inside)" \
    "dd conv=fsync writing the same bytes, bs=1M" 5
  pair_row "save_anew_${size}_points_load" "save a data file of $count points anew, beside loading it" \
    "the load of the same file, the same process (timed inside)" 1
  "$bench" --save-anew "$dir/points$size.sog" "$dir/anew.sog" >/dev/null
  dd if="$dir/points$size.sog" of="$dir/dd.sog" bs=1M conv=fsync status=none
  for k in $(seq "$rounds"); do
    anew() {
      local load times loaded saved loadedCpu savedCpu
      load=$(cut -d' ' -f1 /proc/loadavg)
      times=$("$bench" --save-anew "$dir/points$size.sog" "$dir/anew.sog")
      read -r loaded saved loadedCpu savedCpu <<<"$times"
      # CPU times as user time: the process's, user and system together.
      echo "pair-round: save_anew_${size}_points_dd $k ours: $saved s wall, $savedCpu s user, 0 s system, peak 0 KB, load $load"
      echo "pair-round: save_anew_${size}_points_load $k ours: $saved s wall, $savedCpu s user, 0 s system, peak 0 KB, load $load"
      echo "pair-round: save_anew_${size}_points_load $k peer: $loaded s wall, $loadedCpu s user, 0 s system, peak 0 KB, load $load"
      cmp -s "$dir/anew.sog" "$dir/points$size.sog" || echo "save_anew: the file written anew differs from points$size.sog" >&2
    }
    disk() {
      rm -f "$dir/dd.sog"
      pair_time "save_anew_${size}_points_dd" "$k" peer /dev/null /dev/null \
        dd if="$dir/points$size.sog" of="$dir/dd.sog" bs=1M conv=fsync status=none
    }
    if [ $((k % 2)) -eq 1 ]; then anew; disk; else disk; anew; fi
  done
  rm -f "$dir/anew.sog" "$dir/dd.sog"
done

# Rows without a peer, each in rounds of fresh processes; scripts/bench_summary.py
# judges them against their own aims (the time of the 100,000 vertices in lines,
# the peak memory against the file's size).
solo_rounds cold_load_lines_100k "$rounds" "$bench" --load "$dir/lines100k.sog"
solo_rounds cold_load_points_100k "$rounds" "$bench" --load "$dir/points100k.sog"
solo_rounds load_1M_points "$rounds" "$bench" --load "$dir/points1M.sog"
solo_rounds load_1M_lines "$rounds" "$bench" --load "$dir/lines1M.sog"
solo_rounds save_1M_lines "$rounds" "$bench" --save "$dir/lines1M.sog"
