#!/usr/bin/env bash
# WGS-84 to the local grid on 1,000,000 points as text, our converter beside PROJ's
# cct on the same pipeline (cartesian, Helmert, inverse cartesian, tmerc) and the
# same file, start-up and text in and out included, the two taking turns round by
# round; then how far the two disagree.
#   bash bench/geodesy/compare_with_cct.sh [path/to/geodesy_bench [rounds]]   (a release build)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
. "$here/scripts/bench_pairs.sh"
bench="${1:-build/release/bench/geodesy/geodesy_bench}"
rounds="${2:-${PELAGOR_BENCH_ROUNDS:-5}}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
# The benchmark's datum shift and area: 20-45 N, 114-120 E, heights to 2,000 m.
awk 'BEGIN { srand(12345); for (i = 0; i < 1000000; ++i)
       printf "%.9f %.9f %.3f\n", 114 + 6 * rand(), 20 + 25 * rand(), 2000 * rand() }' > "$dir/in.txt"
arcsec=206264.8062471
pipeline=$(awk -v s="$arcsec" 'BEGIN { printf "+proj=pipeline +step +proj=cart +ellps=WGS84 +step +proj=helmert \
+convention=coordinate_frame +x=-12.5 +y=115.2 +z=45.3 +rx=%.17g +ry=%.17g +rz=%.17g +s=%.17g +step +inv \
+proj=cart +a=6378245 +rf=298.3 +step +proj=tmerc +a=6378245 +rf=298.3 +lon_0=117 +k=1 +x_0=500000 +y_0=0",
  1.2e-6 * s, -2.5e-6 * s, 3.1e-6 * s, 4.2e-6 * 1e6 }')
echo "1000000 points, $(du -h "$dir/in.txt" | cut -f1) of text"
# shellcheck disable=SC2086
pair_rounds --in "$dir/in.txt" --out-ours "$dir/ours.txt" --out-peer "$dir/cct.txt" geodesy_cct "$rounds" \
  "$bench" --convert -- cct -d 4 $pipeline
differs=$(paste "$dir/ours.txt" "$dir/cct.txt" | awk '
  function abs(v) { return v < 0 ? -v : v }
  { d = abs($1 - $4); if (abs($2 - $5) > d) d = abs($2 - $5); if (d > worst) worst = d
    h = abs($3 - $6); if (h > worstH) worstH = h; n++ }
  END { printf "at most %.4f m apart in east or north and %.4f m in height over %d points", worst, worstH, n }')
echo "  $differs"
pair_row geodesy_cct "WGS-84 to local grid (seven parameters, Gauss-Kruger), 1,000,000 points as text in and out; answers $differs" "PROJ cct"
