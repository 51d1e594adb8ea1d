#!/usr/bin/env bash
# Memory benchmark of the display control's DirectDraw mode (not a test): runs
# bench_ddraw_memory under Wine on a private Xvfb, which is stopped again at
# the end, once for each mode given, and prints its figures: the process's
# growth in bytes per picture. The control draws about 200 pictures a second
# here; Wine's command rings have gone round after about 100000 of them.
# Assumes the Windows build with bench_ddraw_memory exists: run
# scripts/run_tests.sh first, or build the target in build/win. Run it while
# no test run uses the same build folder: both use its display prefix.
#
# Usage: tests/bench/ddraw_memory_bench.sh [PICTURES [STEP [MODE...]]]
#        (default 120000 pictures, a figure every 10000, mode "control")
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${VIEWER_BUILD_DIR:-$root/build}
win=$build/win
bench=$win/tests/bench_ddraw_memory.exe
pictures=${1:-120000}
step=${2:-10000}
shift $(( $# > 2 ? 2 : $# ))
modes=("$@")
[ ${#modes[@]} -gt 0 ] || modes=(control)

[ -f "$bench" ] || { echo "no $bench: build the Windows tree first (scripts/run_tests.sh)" >&2; exit 1; }
[[ $pictures =~ ^[1-9][0-9]*$ && $step =~ ^[1-9][0-9]*$ ]] || { echo "PICTURES and STEP must be positive numbers" >&2; exit 2; }

runtime=$build/bench/ddraw_memory_runtime
mkdir -p "$runtime"
source "$root/scripts/private_services.sh"
stop_services_on_exit "$win" "1"
start_xvfb "$runtime" 500 1600x1200
for mode in "${modes[@]}"; do
  # The DirectDraw mode, which Wine would not choose by itself.
  VIEWER_CHILD_PRESENTS=1 "$win/wine_run.sh" --display "$bench" "$pictures" "$step" "$mode"
done
