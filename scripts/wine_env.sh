# Sourced with the build folder as $1: exports the Wine environment of that
# build and makes sure its private prefix exists.
#
# The prefix and Wine's HOME live in the build folder, so the programs'
# Documents output never lands in the user's own home folder.
_viewer_build=$(cd "$1" && pwd)
export WINEARCH=win32
export WINEPREFIX=$_viewer_build/wine/prefix
export HOME=$_viewer_build/wine/home
export WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml='
export TZ=UTC
# Headless tests see no display; window tests ask for one (under Xvfb a
# message box would block).
if [ "${VIEWER_NEEDS_DISPLAY:-0}" = 1 ] && [ -n "${VIEWER_TEST_DISPLAY:-}" ]; then
  export DISPLAY=$VIEWER_TEST_DISPLAY
else
  unset DISPLAY
fi
if [ ! -f "$WINEPREFIX/.viewer-ready" ]; then
  "$(dirname "${BASH_SOURCE[0]}")/wine_prefix.sh"
fi
unset _viewer_build
