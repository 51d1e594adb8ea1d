#!/usr/bin/env bash
# Drawing benchmark of the display control's GDI mode (not a test): runs
# bench_gdi_draw under Wine on a private Xvfb, which is stopped again at the
# end, and prints its figures.
# Assumes the Windows build with bench_gdi_draw exists: run scripts/run_tests.sh
# first, or build the target in build/win.
#
# Usage: tests/bench/gdi_draw_bench.sh [REPEAT]   (default 40 pictures a figure)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${VIEWER_BUILD_DIR:-$root/build}
win=$build/win
bench=$win/tests/bench_gdi_draw.exe
repeat=${1:-40}

[ -f "$bench" ] || { echo "no $bench: build the Windows tree first (scripts/run_tests.sh)" >&2; exit 1; }
[[ $repeat =~ ^[1-9][0-9]+$ ]] || { echo "REPEAT must be a number of 10 or more" >&2; exit 2; }

runtime=$build/bench/gdi_draw_runtime
mkdir -p "$runtime"
source "$root/scripts/private_services.sh"
stop_services_on_exit "$win" "1"
start_xvfb "$runtime" 500 1600x1200
"$win/wine_run.sh" --display "$bench" "$repeat"
