#!/usr/bin/env bash
# Measurements of the real viewer on a private Xvfb and sound sink, which are
# stopped again at the end (not a test).
#   view_pace (the default): view_pace_measure.py, its answers to view changes
#     and its pace after going back to the grid;
#   ring_pace: pace_measure.py, its pace and CPU time per picture on
#     ring-model backups of 16 and 20 channels of 1080p and of 4 channels of
#     704x576 (encoding the streams of a first run takes minutes);
#   channel_pace: the same for the per-channel model on the same channels;
#   ring_memory: ring_memory_measure.py, its memory over minutes of presses
#     while it plays 20 channels of 1080p (arguments after the name go to it,
#     e.g. --minutes 30).
# Arguments after the name go to the measurement (e.g. ring_pace --channels
# 16 20). Prints the cores the run had and the machine load.
# Assumes the Windows build exists: run scripts/run_tests.sh first.
#
# Usage: tests/bench/view_pace_bench.sh [view_pace|ring_pace|channel_pace|ring_memory [ARGS]]
#   BENCH_CORES=N   run on the first N cores (taskset -c 0-(N-1))
set -euo pipefail

measurement=${1:-view_pace}
shift || true
script=${measurement}_measure.py
options=()
case $measurement in
  view_pace) display=510 ;;
  ring_pace | channel_pace) display=520 script=pace_measure.py options=(--model "${measurement%_pace}") ;;
  ring_memory) display=530 ;;
  *) echo "unknown measurement $measurement" >&2; exit 2 ;;
esac
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/tests/bench/bench_setup.sh"
work=$build/bench/$measurement
salt=$(sed -n 's/^PASSWORD_SALT_HEX:INTERNAL=//p' "$win/CMakeCache.txt")
mkdir -p "$work/runtime"
bench_cores
source "$root/scripts/private_services.sh"
stop_services_on_exit "$win" "1"
start_xvfb "$work/runtime" "$display" 1600x1200
start_pulse "$work/runtime" "$measurement"
python3 "$root/tests/bench/$script" "${options[@]}" --viewer "$win/orvend_viewer/OrvendViewer.exe" \
  --driver "$win/tests/window_driver.exe" --wine "$win/wine_run.sh" --salt "$salt" \
  --streams "$win/streams" --work "$work" "$@"
