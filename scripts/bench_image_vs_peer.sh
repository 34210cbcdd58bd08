#!/usr/bin/env bash
# Decode throughput of the image library beside the peers decoding the same
# files: djpeg (libjpeg-turbo), pngtopnm, tifftopnm and giftopnm (netpbm).
# Builds the benchmark in the release preset (unless given one), makes the
# pictures on first use (ImageMagick), and prints megapixels per second for each.
#   scripts/bench_image_vs_peer.sh [path/to/image_decode_bench [benchmark flags]]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/bench_pairs.sh"
export PELAGOR_IMAGE_BENCH_DIR="${PELAGOR_IMAGE_BENCH_DIR:-/tmp/pelagor_image_bench}"
bench="${1:-}"
if [ -z "$bench" ]; then
  (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release --target image_decode_bench >/dev/null)
  bench="$root/build/release/bench/image/image_decode_bench"
fi
# The rows and any errors; Google Benchmark's context on stderr is left out,
# so a failed run says so here.
if ! "$bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true "${@:2}" 2>/dev/null |
  { grep -E '^BM_|^round|^-|Benchmark|ERROR OCCURRED' || true; }; then
  echo "bench_image_vs_peer: $bench failed; run it alone to see why" >&2
  exit 1
fi

# Best of three runs of a peer, in megapixels per second.
peer() {
    local name="$1" pixels="$2"; shift 2
    local best=""
    command -v "$1" > /dev/null || { echo "bench_image_vs_peer: $1 is missing (scripts/setup installs it)" >&2; exit 1; }
    for _ in 1 2 3; do
        local start end
        start=$(date +%s.%N)
        "$@" > /dev/null 2>&1 || { echo "bench_image_vs_peer: $* failed" >&2; exit 1; }
        end=$(date +%s.%N)
        best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { t = e - s; if (b == "" || t < b) print t; else print b }')
    done
    awk -v n="$name" -v p="$pixels" -v t="$best" 'BEGIN { printf "%-28s %8.1f ms %8.1f MP/s\n", n, t * 1000, p / t / 1e6 }'
}
d="$PELAGOR_IMAGE_BENCH_DIR"
# The large JPEG as a program against djpeg, taking turns round by round.
pair_row jpeg_program "decode a 4096 x 4096 JPEG as a program" "djpeg -dct int" 1
pair_rounds jpeg_program "${PELAGOR_BENCH_ROUNDS:-5}" "$bench" --decode "$d/bench_4096.jpg" -- \
  djpeg -dct int -outfile /dev/null "$d/bench_4096.jpg"
echo "peers (best of 3, whole program including start-up and output):"
peer "djpeg -dct int" $((4096 * 4096)) djpeg -dct int -outfile /dev/null "$d/bench_4096.jpg"
peer "pngtopnm" $((4096 * 4096)) pngtopnm "$d/bench_4096.png"
peer "tifftopnm" $((4096 * 4096)) tifftopnm "$d/bench_4096.tif"
peer "giftopnm" $((1024 * 1024)) giftopnm "$d/bench_1024.gif"
