#!/usr/bin/env bash
# Raster tile decoding of a 4096 x 4096 pyramid's 256 full-resolution tiles beside
# libjpeg-turbo's djpeg on the same picture and the bare library on the same
# tiles, then the raster map benchmarks (redraw at each zoom, pan).
#   bash bench/mapview/compare_tiles_with_djpeg.sh [path/to/raster_bench [benchmark flags]]   (a release build)
set -euo pipefail
bench="${1:-build/release/bench/mapview/raster_bench}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
"$bench" --make "$dir"
tiles=("$dir"/0/*.jpg)
echo "${#tiles[@]} tiles of 256 x 256 at full resolution, $(du -sh "$dir/0" | cut -f1)"

# djpeg's start-up costs more than a 256-pixel tile's decoding, so it decodes
# the same 4096 x 4096 picture as one JPEG instead: best of three, CPU time.
for round in 1 2 3; do
  /usr/bin/time -f "  djpeg -dct int, the whole picture in one run: %e s wall, %U s user, %S s system, peak %M KB" \
    djpeg -dct int -outfile /dev/null "$dir/whole.jpg"
done
"$bench" "$dir" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true "${@:2}"
