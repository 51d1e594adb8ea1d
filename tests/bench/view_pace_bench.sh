#!/usr/bin/env bash
# The real viewer's answers to view changes and its pace after going back to
# the grid (not a test): runs view_pace_measure.py on a private Xvfb and
# sound sink, which are stopped again at the end.
# Assumes the Windows build exists: run scripts/run_tests.sh first.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${VIEWER_BUILD_DIR:-$root/build}
win=$build/win
work=$build/bench/view_pace
salt=$(sed -n 's/^PASSWORD_SALT_HEX:INTERNAL=//p' "$win/CMakeCache.txt")
mkdir -p "$work/runtime"
source "$root/scripts/private_services.sh"
stop_services_on_exit "$win" "1"
start_xvfb "$work/runtime" 510 1600x1200
start_pulse "$work/runtime" view_pace
python3 "$root/tests/bench/view_pace_measure.py" --viewer "$win/orvend_viewer/OrvendViewer.exe" \
  --driver "$win/tests/window_driver.exe" --wine "$win/wine_run.sh" --salt "$salt" \
  --streams "$win/streams" --work "$work"
