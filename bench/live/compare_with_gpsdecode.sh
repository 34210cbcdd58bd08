#!/usr/bin/env bash
# RTCM 2 decoding of ten hours of a station's corrections (a type 1 for ten
# satellites every second, the station's position every tenth), our decoder
# beside gpsd's gpsdecode on the same file as programs, the two taking turns
# round by round in fresh processes; then the messages of each type that each found.
#   bash bench/live/compare_with_gpsdecode.sh [path/to/live_bench [rounds]]   (a release build)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
. "$here/scripts/bench_pairs.sh"
bench="${1:-build/release/bench/live/live_bench}"
rounds="${2:-${PELAGOR_BENCH_ROUNDS:-5}}"
command -v gpsdecode >/dev/null || { echo "compare_with_gpsdecode: gpsdecode is missing (scripts/setup installs it)" >&2; exit 1; }
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
"$bench" --make-rtcm2 "$dir/stream.rtcm2"
size=$(stat -c %s "$dir/stream.rtcm2")
echo "$size bytes of RTCM 2"
# Our decoder reads the file it is given; gpsdecode reads its standard input.
pair_rounds --in "$dir/stream.rtcm2" --out-ours "$dir/ours.txt" --out-peer "$dir/gpsd.json" live_rtcm2 "$rounds" \
  "$bench" --rtcm2 "$dir/stream.rtcm2" -- gpsdecode -j
sed 's/^/  pelagor decoder, /' "$dir/ours.txt"
grep -o '"type":[0-9]*' "$dir/gpsd.json" | sort | uniq -c | awk '{ sub(/"type":/, "", $2); print "  gpsdecode, type " $2 ": " $1 " messages" }'
found() { sed -n 's/.*type \([0-9]*\): \([0-9]*\) messages.*/\2 of type \1/p' | paste -sd, - | sed 's/,/, /g'; }
ours=$(sed 's/^/  pelagor decoder, /' "$dir/ours.txt" | found)
theirs=$(grep -o '"type":[0-9]*' "$dir/gpsd.json" | sort | uniq -c | awk '{ sub(/"type":/, "", $2); print "type " $2 ": " $1 " messages" }' | found)
pair_row live_rtcm2 "decode ten hours of RTCM 2 corrections ($(awk -v s="$size" 'BEGIN { printf "%.1f", s / 1e6 }') MB) as a program; ours found $ours, gpsdecode $theirs" "gpsd gpsdecode -j"
