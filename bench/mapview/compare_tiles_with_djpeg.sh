#!/usr/bin/env bash
# Raster tile decoding of a 4096 x 4096 pyramid's 256 full-resolution tiles beside
# libjpeg-turbo's djpeg on the same picture and the bare library on the same
# tiles, then the raster map benchmarks (redraw at each zoom, pan).
#   bash bench/mapview/compare_tiles_with_djpeg.sh [path/to/raster_bench [benchmark flags]]   (a release build)
# The whole picture as one JPEG is decoded by our image library as a program
# (image_decode, found in PELAGOR_BENCH_BIN, else build/release/bench)
# and by djpeg, the two taking turns round by round in fresh processes
# (PELAGOR_BENCH_ROUNDS rounds, default 5).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
. "$here/scripts/bench_pairs.sh"
bench="${1:-build/release/bench/mapview/raster_bench}"
decode="${PELAGOR_BENCH_BIN:-$here/build/release/bench}/image/image_decode"
[ -x "$decode" ] || { echo "compare_tiles_with_djpeg: no $decode (build image_decode in the release preset)" >&2; exit 1; }
command -v djpeg >/dev/null || { echo "compare_tiles_with_djpeg: djpeg is missing (scripts/setup installs it)" >&2; exit 1; }
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
"$bench" --make "$dir"
tiles=("$dir"/0/*.jpg)
echo "${#tiles[@]} tiles of 256 x 256 at full resolution, $(du -sh "$dir/0" | cut -f1)"

# djpeg's start-up costs more than a 256-pixel tile's decoding, so the programs
# decode the same 4096 x 4096 picture as one JPEG instead.
pair_row tiles_whole_jpeg "decode the whole 4096 x 4096 picture the tiles are cut from as one JPEG, as a program" \
  "djpeg -dct int"
pair_rounds tiles_whole_jpeg "${PELAGOR_BENCH_ROUNDS:-5}" "$decode" "$dir/whole.jpg" -- \
  djpeg -dct int -outfile /dev/null "$dir/whole.jpg"
"$bench" "$dir" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true "${@:2}"
