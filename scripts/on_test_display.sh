#!/usr/bin/env bash
# on_test_display.sh <build folder> <command...>: runs a window test's driver
# on the test display ctest gave it (see test_display_slot.sh), with
# VIEWER_TEST_DISPLAY naming that display and the build's Documents folder
# (<build folder>/wine/home) among the arguments replaced by that display's own.
set -euo pipefail
build=$1
shift
source "$(dirname "${BASH_SOURCE[0]}")/test_display_slot.sh" "$build"
documents=$(cd "$build" && pwd)/wine/home
args=()
for arg; do
  if [ "$arg" = "$documents" ]; then
    arg=$HOME
  fi
  args+=("$arg")
done
exec "${args[@]}"
