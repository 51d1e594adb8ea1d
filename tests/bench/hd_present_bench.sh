#!/usr/bin/env bash
# Drawing benchmark of the high-definition viewer's channel presenters (not a
# test): runs bench_hd_present under Wine on a private Xvfb of 1920x1080,
# which is stopped again at the end. Each tile and frame uploads a 1920x1080
# YUY2 picture, converts and stretches it into the tile and presents it; the
# figures are printed beside a plain memcpy of the same bytes.
# Assumes the Windows build with bench_hd_present exists: run
# scripts/run_tests.sh first, or build the target in build/win. Run it while
# no test run uses the same build folder: both use its display prefix.
#
# Usage: tests/bench/hd_present_bench.sh [FRAMES]   (default 60 per layout)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${VIEWER_BUILD_DIR:-$root/build}
win=$build/win
bench=$win/tests/bench_hd_present.exe
frames=${1:-60}

[ -f "$bench" ] || { echo "no $bench: build the Windows tree first (scripts/run_tests.sh)" >&2; exit 1; }
[[ $frames =~ ^[1-9][0-9]*$ ]] || { echo "FRAMES must be a positive number" >&2; exit 2; }

runtime=$build/bench/hd_present_runtime
mkdir -p "$runtime"
source "$root/scripts/private_services.sh"
stop_services_on_exit "$win" "1"
start_xvfb "$runtime" 501 1920x1080
"$win/wine_run.sh" --display "$bench" "$frames"
