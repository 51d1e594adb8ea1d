#!/usr/bin/env bash
# Drawing benchmark of the high-definition viewer's tile presenters (not a
# test): runs bench_hd_present under Wine on a private Xvfb of 1920x1080,
# which is stopped again at the end. In each layout every tile draws what the
# program draws there (640x360 pictures in the grids, 1920x1080 in the single
# full-size view) with its caption, from a thread of its own, through the GDI
# and the Direct3D presenter; the figures are printed beside a plain memcpy
# of the same bytes, and the machine load at start and end.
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
echo "load at start: $(cat /proc/loadavg)"
"$win/wine_run.sh" --display "$bench" "$frames" | tr -d '\r'
echo "load at end: $(cat /proc/loadavg)"
