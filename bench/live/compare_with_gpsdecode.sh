#!/usr/bin/env bash
# RTCM 2 decoding of ten hours of a station's corrections (a type 1 for ten
# satellites every second, the station's position every tenth), our decoder
# beside gpsd's gpsdecode on the same file as programs, best of three; then the
# messages of each type that each found.
#   bash bench/live/compare_with_gpsdecode.sh [path/to/live_bench]   (a release build)
set -euo pipefail
bench="${1:-build/release/bench/live/live_bench}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
"$bench" --make-rtcm2 "$dir/stream.rtcm2"
ls -l "$dir/stream.rtcm2" | awk '{print $5 " bytes of RTCM 2"}'
times="%e s wall, %U s user, %S s system, peak %M KB"
for round in 1 2 3; do
  /usr/bin/time -f "  pelagor decoder: $times" "$bench" --rtcm2 "$dir/stream.rtcm2" > "$dir/ours.txt"
  /usr/bin/time -f "  gpsdecode -j: $times" gpsdecode -j < "$dir/stream.rtcm2" > "$dir/gpsd.json"
done
sed 's/^/  pelagor decoder, /' "$dir/ours.txt"
grep -o '"type":[0-9]*' "$dir/gpsd.json" | sort | uniq -c | awk '{ sub(/"type":/, "", $2); print "  gpsdecode, type " $2 ": " $1 " messages" }'
