#!/usr/bin/env bash
# Plays a backup on repeat in each draw mode and prints the viewer's memory,
# handles and GDI objects at intervals (see soak.py). Not part of the test
# run. Needs a finished build (scripts/run_tests.sh builds one).
#
#   tests/soak/run_soak.sh [--minutes N] [--every S] [--modes ddraw,gdi] [--backup-seconds N]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${VIEWER_BUILD_DIR:-$root/build}
win=$build/win
salt=$(sed -n 's/^PASSWORD_SALT_HEX:[A-Z]*=//p' "$win/CMakeCache.txt")

# A Wine prefix and display of its own: a test run may use the build's at the
# same time, and a prefix's desktop belongs to the display that started it.
soak=$win/soak
mkdir -p "$soak"
wine_run=$soak/wine_run.sh
cat >"$wine_run" <<WRAPPER
#!/usr/bin/env bash
set -euo pipefail
[ "\${1:-}" = --display ] && shift
export VIEWER_NEEDS_DISPLAY=1
source "$root/scripts/wine_env.sh" "$soak"
exec wine "\$@"
WRAPPER
chmod +x "$wine_run"

runtime=$soak/runtime
mkdir -p "$runtime"
source "$root/scripts/private_services.sh"
stop_services_on_exit "$soak" "1"
start_xvfb "$runtime" 490 1600x1200
start_pulse "$runtime" viewer_soak
# A server of an earlier soak may still be ending: wait for it first, or the
# new one fails to start.
(
  export VIEWER_NEEDS_DISPLAY=1
  source "$root/scripts/wine_env.sh" "$soak"
  timeout 30 wineserver -w || wineserver -k
  wineserver -p
  wine wineboot </dev/null >/dev/null 2>&1
)

python3 "$root/tests/soak/soak.py" "$@" \
  --viewer "$win/orvend_viewer/OrvendViewer.exe" --driver "$win/tests/window_driver.exe" \
  --wine "$wine_run" --salt "$salt" --streams "$win/streams" \
  --work "$soak/work" --documents "$soak/wine/home"
