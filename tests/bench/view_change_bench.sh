#!/usr/bin/env bash
# View-change benchmark of the display control's GDI mode (not a test): runs
# bench_view_change under Wine on a private Xvfb, which is stopped again at the
# end, and prints its figures: on a quiet machine, then again beside BUSY
# processes that spin (8 unless told; 0 for none). With a backup, also how
# long a paused picture takes to be made again whole.
# Assumes the Windows build with bench_view_change exists: run scripts/run_tests.sh
# first, or build the target in build/win.
#
# Usage: [BUSY=N] tests/bench/view_change_bench.sh [REPEAT [BACKUP CHANNEL]]   (default 5 repeats)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${VIEWER_BUILD_DIR:-$root/build}
win=$build/win
bench=$win/tests/bench_view_change.exe
repeat=${1:-5}

[ -f "$bench" ] || { echo "no $bench: build the Windows tree first (scripts/run_tests.sh)" >&2; exit 1; }
[[ $repeat =~ ^[1-9][0-9]*$ ]] || { echo "REPEAT must be a number" >&2; exit 2; }
backup=()
if [ $# -ge 3 ]; then
  backup=("Z:$(realpath "$2" | tr / '\\')" "$3")
fi

runtime=$build/bench/view_change_runtime
mkdir -p "$runtime"
source "$root/scripts/private_services.sh"
stop_services_on_exit "$win" "1"
start_xvfb "$runtime" 500 1600x1200
echo "== quiet"
"$win/wine_run.sh" --display "$bench" "$repeat" "${backup[@]}"
busy=${BUSY:-8}
[[ $busy =~ ^[0-9]+$ ]] || { echo "BUSY must be a number" >&2; exit 2; }
[ "$busy" -gt 0 ] || exit 0
# Ended by their ids at exit, with the display.
for _ in $(seq "$busy"); do
  sh -c 'while :; do :; done' &
  pids+=($!)
done
sleep 2
echo "== beside $busy busy processes"
"$win/wine_run.sh" --display "$bench" "$repeat" "${backup[@]}"
