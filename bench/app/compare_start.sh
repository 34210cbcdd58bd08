#!/usr/bin/env bash
# The program's start as a surveyor meets it, each start a fresh process with the
# project's files in the page cache (bench/app/StartBench.cpp):
# - on an empty project and on a project whose data file holds 100,000 points,
#   the two taking turns round by round: when the window is shown, when the map
#   is painted with the data file's records, and the longest the shown window
#   took to answer meanwhile;
# - a fresh process that only reads the 100,000 points' data file, in the same
#   rounds: the map should be painted within the empty start and 1.2 times that;
# - on a project whose data file is one line of 300 MB (a hostile file), once:
#   the same three times;
# - on the empty project with a caster on this host sending RTCM 2 as fast as TCP
#   allows, the receiver's module port read, unread and closed, once each: the
#   longest the window did not answer over 10 s of the flood, and how long Exit
#   took to end the program.
# Lines printed (read by scripts/bench_summary.py):
#   start-round: K PROJECT: window W s, map painted P s, longest unanswered U s, ...
#   load-round: K: L s
#   flood-round: MODULE: flood, module MODULE: longest unanswered U s over ..., exit E s
#   bash bench/app/compare_start.sh [path/to/app_start_bench [rounds]]   (a release build)
set -euo pipefail
bench="${1:-build/release/bench/app/app_start_bench}"
rounds="${2:-${PELAGOR_BENCH_ROUNDS:-5}}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
"$bench" --make-project "$dir/empty" 0
"$bench" --make-project "$dir/points100k" 100000
"$bench" --make-one-line "$dir/oneline300M" 300
for p in empty points100k oneline300M; do
  find "$dir/$p" -type f -exec cat {} + >/dev/null  # into the page cache
done
start() { echo "start-round: $1 $2: $("$bench" --start "$dir/$2")"; }
# One untimed start of each, then the rounds, the order turned every round.
"$bench" --start "$dir/empty" >/dev/null
"$bench" --start "$dir/points100k" >/dev/null
for k in $(seq "$rounds"); do
  if [ $((k % 2)) -eq 1 ]; then start "$k" empty; start "$k" points100k; else start "$k" points100k; start "$k" empty; fi
  echo "load-round: $k: $("$bench" --load "$dir/points100k")"
done
start 1 oneline300M
for m in read unread closed; do
  echo "flood-round: $m: $("$bench" --flood "$dir/empty" "$m" 10)"
done
