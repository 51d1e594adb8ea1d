# Sourced with the build folder as $1: exports the Wine environment of that
# build and makes sure its private prefix exists.
#
# The prefix and Wine's HOME live in the build folder, so the programs'
# Documents output never lands in the user's own home folder.
_viewer_build=$(cd "$1" && pwd)
export WINEARCH=win32
# A test that reads the programs' debug output asks for it in
# VIEWER_WINEDEBUG (Wine's syntax; "warn+seh" shows each debug line).
export WINEDEBUG=${VIEWER_WINEDEBUG:--all}
# A test may add overrides of its own in VIEWER_WINE_DLL_OVERRIDES (Wine's
# syntax, e.g. "ddraw=d" to run a program as on a machine without DirectDraw).
export WINEDLLOVERRIDES="mscoree,mshtml=${VIEWER_WINE_DLL_OVERRIDES:+;$VIEWER_WINE_DLL_OVERRIDES}"
export TZ=UTC
# Headless tests see no display; window tests ask for one (under Xvfb a
# message box would block). Each kind has its own prefix: Wine's desktop
# process belongs to whichever program of a prefix starts it first, and one
# started without a display leaves every later program unable to show windows.
# Window tests on a second display get their own prefix and home folder too.
source "$(dirname "${BASH_SOURCE[0]}")/test_display_slot.sh" "$_viewer_build"
if [ "${VIEWER_NEEDS_DISPLAY:-0}" = 1 ] && [ -n "${VIEWER_TEST_DISPLAY:-}" ]; then
  export DISPLAY=$VIEWER_TEST_DISPLAY
  export WINEPREFIX=$_viewer_build/wine/display_prefix$VIEWER_SLOT_SUFFIX
else
  unset DISPLAY
  export WINEPREFIX=$_viewer_build/wine/prefix
fi
if [ ! -f "$WINEPREFIX/.viewer-ready-2" ]; then
  "$(dirname "${BASH_SOURCE[0]}")/wine_prefix.sh"
fi
unset _viewer_build
