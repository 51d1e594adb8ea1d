#!/usr/bin/env bash
# Builds a viewer, makes a self-playing demo backup from it and starts it
# under Wine: on the user's display when DISPLAY is set, otherwise on a
# private Xvfb, where a screenshot of the playing viewer is written and the
# viewer ended. Installs what it needs first (idempotent).
#
#   demo.sh             the multi-device viewer: a 4-channel recorder with
#                       sound, password "1234"
#   demo.sh TessalyHD   the high-definition viewer: an 8-channel recorder
#                       with sound, password "1234"
set -euo pipefail

program=${1:-OrvendViewer}
case "$program" in
  OrvendViewer) exe_dir=orvend_viewer; demo_name=demo_backup.exe; shot_name=screenshot.png; fixture=--demo ;;
  TessalyHD) exe_dir=tessaly_hd; demo_name=demo_backup_hd.exe; shot_name=screenshot_hd.png; fixture=--hd-demo ;;
  *) echo "usage: $0 [OrvendViewer|TessalyHD]" >&2; exit 2 ;;
esac

source "$(dirname "${BASH_SOURCE[0]}")/build_env.sh"
configure_windows_build
cmake --build "$build/win" -j"$(nproc)" --target OrvendViewer TessalyHD window_driver vfwenc \
  >"$build/win-build.log" 2>&1 || { tail -50 "$build/win-build.log"; exit 1; }
bash "$root/scripts/make_release.sh" "$build/win" "$build/release"

salt=$(sed -n 's/^#define PASSWORD_SALT_BYTES //p' "$root/shared/core/password_salt.h" | tr -d ' ,' | sed 's/0x//g' | tr 'A-F' 'a-f')
demo=$build/demo/$demo_name
mkdir -p "$build/demo"
python3 "$root/tools/fixtures/make_fixtures.py" "$fixture" "$demo" --salt "$salt" \
  --program "$build/win/$exe_dir/$program.exe" --streams "$build/streams"
echo "demo backup: $demo (password 1234)"

# The AVI export writes through the project's own compressor: installed from
# the release folder's .inf, as users install it, into the prefix of the
# display the viewer runs on, once that display is known.
install_compressor() {
  (
    export VIEWER_NEEDS_DISPLAY=1
    source "$root/scripts/wine_env.sh" "$build/win"
    bash "$root/scripts/install_compressor.sh" "$build/release"
  )
}

if [ -n "${DISPLAY:-}" ]; then
  # The user's own display: the viewer asks for the password and plays.
  export VIEWER_TEST_DISPLAY=$DISPLAY
  install_compressor
  exec "$build/win/wine_run.sh" --display "$demo"
fi

# No display: a private Xvfb and sound sink, the password typed in by the
# test driver, a screenshot once pictures show, then quit.
runtime=$build/demo/runtime
mkdir -p "$runtime"
source "$root/scripts/private_services.sh"
stop_services_on_exit "$build/win" "1"
start_xvfb "$runtime" 500 1280x1024
start_pulse "$runtime" demo
install_compressor
python3 "$root/tests/tools_win/viewer_demo_shot.py" --program "$program" --wine "$build/win/wine_run.sh" \
  --driver "$build/win/tests/window_driver.exe" --backup "$demo" --display "$VIEWER_TEST_DISPLAY" \
  --screenshot "$build/demo/$shot_name"
echo "screenshot: $build/demo/$shot_name"
