#!/usr/bin/env bash
# Plays a backup on repeat in each draw mode and prints the viewer's memory,
# handles and GDI objects at intervals (see soak.py). Not part of the test
# run. Needs a finished build (scripts/run_tests.sh builds one).
#
#   tests/soak/run_soak.sh [--minutes N] [--every S] [--modes ddraw,gdi] [--backup-seconds N]
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/soak_env.sh"
soak=$win/soak
soak_environment "$soak" 490 viewer_soak

python3 "$root/tests/soak/soak.py" "$@" \
  --viewer "$win/orvend_viewer/OrvendViewer.exe" --driver "$win/tests/window_driver.exe" \
  --wine "$wine_run" --salt "$salt" --streams "$win/streams" \
  --work "$soak/work" --documents "$soak/wine/home"
