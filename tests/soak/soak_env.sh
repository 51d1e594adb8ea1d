# Sourced by the soak runners with a folder, a first display number and a
# sound sink name: a Wine prefix, display and sound sink of the run's own (a
# test run may use the build's at the same time, and a prefix's desktop
# belongs to the display that started it). Leaves $root, $win, $salt and
# $wine_run set, $VIEWER_TEST_DISPLAY exported, and the services stopped at
# exit. Needs a finished build (scripts/run_tests.sh builds one).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${VIEWER_BUILD_DIR:-$root/build}
win=$build/win
salt=$(sed -n 's/^PASSWORD_SALT_HEX:[A-Z]*=//p' "$win/CMakeCache.txt")

soak_environment() {
  local soak=$1 display=$2 sink=$3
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

  local runtime=$soak/runtime
  mkdir -p "$runtime"
  source "$root/scripts/private_services.sh"
  stop_services_on_exit "$soak" "1"
  start_xvfb "$runtime" "$display" 1600x1200
  start_pulse "$runtime" "$sink"
  # A server of an earlier run may still be ending: wait for it first, or the
  # new one fails to start.
  (
    export VIEWER_NEEDS_DISPLAY=1
    source "$root/scripts/wine_env.sh" "$soak"
    timeout 30 wineserver -w || wineserver -k
    wineserver -p
    wine wineboot </dev/null >/dev/null 2>&1
  )
}
