# Sourced with the build folder as $1: picks the test display a window test
# runs on. The test command runs window tests on two displays at once; ctest
# hands each the display it may use in CTEST_RESOURCE_GROUP_0_DISPLAYS
# ("id:N,slots:1"), and a caller may name one in VIEWER_DISPLAY_SLOT. Display
# 0 is VIEWER_TEST_DISPLAY; display N above 0 is VIEWER_TEST_DISPLAY_N, and its
# programs get a Wine prefix and a home folder of their own (suffix "_N"), so
# that two tests share neither a desktop nor a Documents folder. Exports
# VIEWER_TEST_DISPLAY and HOME for the display picked, and leaves the suffix
# in VIEWER_SLOT_SUFFIX.
if [ -z "${VIEWER_DISPLAY_SLOT:-}" ] && [[ "${CTEST_RESOURCE_GROUP_0_DISPLAYS:-}" =~ ^id:([0-9]+), ]]; then
  export VIEWER_DISPLAY_SLOT=${BASH_REMATCH[1]}
fi
VIEWER_SLOT_SUFFIX=
if [ "${VIEWER_DISPLAY_SLOT:-0}" != 0 ]; then
  VIEWER_SLOT_SUFFIX=_$VIEWER_DISPLAY_SLOT
  _viewer_slot_display=VIEWER_TEST_DISPLAY_$VIEWER_DISPLAY_SLOT
  export VIEWER_TEST_DISPLAY=${!_viewer_slot_display:-}
  unset _viewer_slot_display
fi
export HOME=$(cd "$1" && pwd)/wine/home$VIEWER_SLOT_SUFFIX
