#!/usr/bin/env bash
# The real viewer's pace on ring-model backups of 16 and 20 channels of 1080p
# and of 4 channels of 704x576 (not a test): runs ring_pace_measure.py on a private Xvfb and sound sink,
# which are stopped again at the end. Encoding the streams of a first run
# takes minutes.
# Assumes the Windows build exists: run scripts/run_tests.sh first.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${VIEWER_BUILD_DIR:-$root/build}
win=$build/win
work=$build/bench/ring_pace
salt=$(sed -n 's/^PASSWORD_SALT_HEX:INTERNAL=//p' "$win/CMakeCache.txt")
mkdir -p "$work/runtime"
source "$root/scripts/private_services.sh"
stop_services_on_exit "$win" "1"
start_xvfb "$work/runtime" 520 1600x1200
start_pulse "$work/runtime" ring_pace
python3 "$root/tests/bench/ring_pace_measure.py" --viewer "$win/orvend_viewer/OrvendViewer.exe" \
  --driver "$win/tests/window_driver.exe" --wine "$win/wine_run.sh" --salt "$salt" \
  --streams "$win/streams" --work "$work"
