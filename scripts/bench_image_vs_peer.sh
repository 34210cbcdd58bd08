#!/usr/bin/env bash
# Decode throughput of the image library beside the peers decoding the same
# files: djpeg (libjpeg-turbo), pngtopnm, tifftopnm and giftopnm (netpbm).
# Builds the benchmark in the release preset (unless given one), makes the
# pictures on first use (ImageMagick), then times our decoder as a program beside
# each peer on the same file, the two taking turns round by round in fresh
# processes (PELAGOR_BENCH_ROUNDS rounds, default 5).
#   scripts/bench_image_vs_peer.sh [path/to/image_decode_bench [benchmark flags]]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/bench_pairs.sh"
export PELAGOR_IMAGE_BENCH_DIR="${PELAGOR_IMAGE_BENCH_DIR:-/tmp/pelagor_image_bench}"
bench="${1:-}"
if [ -z "$bench" ]; then
  (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release --target image_decode_bench image_decode >/dev/null)
  bench="$root/build/release/bench/image/image_decode_bench"
fi
# The rows and any errors; Google Benchmark's context on stderr is left out,
# so a failed run says so here.
if ! "$bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true "${@:2}" 2>/dev/null |
  { grep -E '^BM_|^round|^-|Benchmark|ERROR OCCURRED' || true; }; then
  echo "bench_image_vs_peer: $bench failed; run it alone to see why" >&2
  exit 1
fi

d="$PELAGOR_IMAGE_BENCH_DIR"
# The program timed is image_decode beside the benchmark (bench/image/image_decode.cpp),
# not a stand-in that runs the benchmark in rounds.
ours="$(dirname "$bench")/image_decode"
[ -n "${PELAGOR_BENCH_BIN:-}" ] && ours="$PELAGOR_BENCH_BIN/image/image_decode"
[ -x "$ours" ] || { echo "bench_image_vs_peer: no $ours (build image_decode in the release preset)" >&2; exit 1; }
rounds="${PELAGOR_BENCH_ROUNDS:-5}"
for peer in djpeg pngtopnm tifftopnm giftopnm; do
  command -v "$peer" > /dev/null || { echo "bench_image_vs_peer: $peer is missing (scripts/setup installs it)" >&2; exit 1; }
done
pair_row jpeg_program "decode a 4096 x 4096 JPEG as a program" "djpeg -dct int" 1
# The JPEG takes about 60 ms a side, and a fresh process's first touch of its 48 MB
# picture now and then costs the kernel 100 ms more (system time, on this kind of
# virtual machine): at least nine rounds, so a few such rounds cannot move the median.
pair_rounds jpeg_program "$(( rounds > 9 ? rounds : 9 ))" "$ours" "$d/bench_4096.jpg" -- djpeg -dct int -outfile /dev/null "$d/bench_4096.jpg"
pair_row png_program "decode a 4096 x 4096 PNG as a program" "pngtopnm"
pair_rounds png_program "$rounds" "$ours" "$d/bench_4096.png" -- pngtopnm "$d/bench_4096.png"
pair_row tiff_program "decode a 4096 x 4096 LZW TIFF as a program" "tifftopnm"
pair_rounds tiff_program "$rounds" "$ours" "$d/bench_4096.tif" -- tifftopnm "$d/bench_4096.tif"
pair_row gif_program "decode a 1024 x 1024 GIF as a program" "giftopnm"
pair_rounds gif_program "$rounds" "$ours" "$d/bench_1024.gif" -- giftopnm "$d/bench_1024.gif"
