# shellcheck shell=bash
# Whole programs timed beside a peer, for the side-by-side scripts of bench/
# (sourced: `. scripts/bench_pairs.sh`). A row is declared once, then timed in
# rounds in which the two sides take turns: ours first in odd rounds, the peer
# first in even ones, after one untimed run of each (files and programs in the
# page cache). Each run is a fresh process. scripts/bench_summary.py reads the
# lines this prints from the log: each side's median, the ratio as the median
# of the rounds' ratios, and the load average of every round.
#
#   pair_row ROW "what is measured" "the peer, as shown" [AIM]
#       AIM, when given, is the largest ratio of our time to the peer's that
#       meets the row's aim (0.4: at most 0.4 times the peer's time).
#   pair_rounds [--in FILE] [--out-ours FILE] [--out-peer FILE] ROW ROUNDS OURS... -- PEER...
#       OURS and PEER are commands with their arguments; standard input from
#       FILE (else /dev/null), standard output to the files given (else
#       /dev/null). Their standard error goes to the log.
#   solo_rounds [--in FILE] [--out FILE] ROW ROUNDS COMMAND...
#       a row with no peer: our program alone, in as many rounds.
#
# Lines printed (the summary's input):
#   pair-row: ROW | what | peer | aim
#   pair-round: ROW K ours|peer: W s wall, U s user, S s system, peak M KB, load L

pair_row() {
  echo "pair-row: $1 | $2 | $3 | ${4:-}"
}

# The timer: bench/run_timed of the release build (PELAGOR_BENCH_BIN, else
# build/release/bench) spawns the program itself, so a figure holds the program's
# start, run and exit and nothing of this shell's forks (on a loaded machine those
# took 30-60 ms, most of a small program's time), with CPU times to the
# microsecond. Without that build, /usr/bin/time (CPU to 10 ms) between two
# readings of the shell's clock.
pair_timer="${PELAGOR_BENCH_BIN:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/release/bench}/run_timed"
if [ ! -x "$pair_timer" ]; then
  echo "bench_pairs: no $pair_timer (cmake --build --preset release --target run_timed); timing with /usr/bin/time" >&2
  pair_timer=""
fi

# pair_time ROW K SIDE IN OUT COMMAND...: one timed run, its line printed.
pair_time() {
  local row="$1" round="$2" side="$3" in="$4" outfile="$5"; shift 5
  local stats start end load rc=0 wall user sys peak
  stats="$(mktemp)"
  load=$(cut -d' ' -f1 /proc/loadavg)
  if [ -n "$pair_timer" ]; then
    "$pair_timer" "$stats" "$@" <"$in" >"$outfile" || rc=$?
  else
    start=$EPOCHREALTIME
    /usr/bin/time -o "$stats" -f "%U %S %M" "$@" <"$in" >"$outfile" || rc=$?
    end=$EPOCHREALTIME
  fi
  if [ "$rc" -ne 0 ]; then
    echo "pair-failed: $row $round $side: $* exited with $rc" >&2
    rm -f "$stats"
    return "$rc"
  fi
  # The timer's last line holds the figures (a signal's note may precede it).
  if [ -n "$pair_timer" ]; then
    read -r wall user sys peak < <(tail -n 1 "$stats")
  else
    read -r user sys peak < <(tail -n 1 "$stats")
    wall=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f", e - s }')
  fi
  rm -f "$stats"
  awk -v r="$row" -v k="$round" -v s="$side" -v w="$wall" -v u="$user" -v y="$sys" -v p="$peak" -v l="$load" \
      'BEGIN { printf "pair-round: %s %d %s: %.4f s wall, %s s user, %s s system, peak %s KB, load %s\n", r, k, s, w, u, y, p, l }'
}

# Splits "OURS... -- PEER..." into the arrays pair_ours and pair_peer.
pair_split() {
  pair_ours=() pair_peer=()
  local into=ours
  for a in "$@"; do
    if [ "$into" = ours ] && [ "$a" = "--" ]; then into=peer; continue; fi
    if [ "$into" = ours ]; then pair_ours+=("$a"); else pair_peer+=("$a"); fi
  done
}

pair_rounds() {
  local in=/dev/null out_ours=/dev/null out_peer=/dev/null
  while [ $# -gt 0 ]; do
    case "$1" in
      --in) in="$2"; shift 2 ;;
      --out-ours) out_ours="$2"; shift 2 ;;
      --out-peer) out_peer="$2"; shift 2 ;;
      *) break ;;
    esac
  done
  local row="$1" rounds="$2"; shift 2
  pair_split "$@"
  [ ${#pair_ours[@]} -gt 0 ] && [ ${#pair_peer[@]} -gt 0 ] || { echo "pair_rounds: $row needs OURS -- PEER" >&2; return 2; }
  # The untimed runs: the files and both programs into the page cache.
  "${pair_ours[@]}" <"$in" >"$out_ours" 2>/dev/null || true
  "${pair_peer[@]}" <"$in" >"$out_peer" 2>/dev/null || true
  local k
  for k in $(seq "$rounds"); do
    if [ $((k % 2)) -eq 1 ]; then
      pair_time "$row" "$k" ours "$in" "$out_ours" "${pair_ours[@]}" || return
      pair_time "$row" "$k" peer "$in" "$out_peer" "${pair_peer[@]}" || return
    else
      pair_time "$row" "$k" peer "$in" "$out_peer" "${pair_peer[@]}" || return
      pair_time "$row" "$k" ours "$in" "$out_ours" "${pair_ours[@]}" || return
    fi
  done
}

solo_rounds() {
  local in=/dev/null out=/dev/null
  while [ $# -gt 0 ]; do
    case "$1" in
      --in) in="$2"; shift 2 ;;
      --out) out="$2"; shift 2 ;;
      *) break ;;
    esac
  done
  local row="$1" rounds="$2"; shift 2
  "$@" <"$in" >"$out" 2>/dev/null || true
  local k
  for k in $(seq "$rounds"); do
    pair_time "$row" "$k" ours "$in" "$out" "$@" || return
  done
}
