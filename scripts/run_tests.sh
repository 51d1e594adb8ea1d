#!/usr/bin/env bash
# Checks that every tracked C++ file is in the tree's clang-format layout,
# builds everything and runs every test: the pure core natively with
# sanitizers, the core's fuzzer for a bounded time, then the Windows programs
# and their tests under Wine.
# Installs what it needs first (idempotent). Arguments are handed to every
# ctest run, so `run_tests.sh -R draw_` runs only the tests named so.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/build_env.sh"
jobs=$(nproc)

# One layout for every tracked C++ source and header, checked before anything
# builds so that a change cannot bring a second style back. Tracked files
# only: what someone has lying around untracked is not the tree's. The
# clang-format is the one setup.sh installs, so every machine judges alike.
echo "== layout (clang-format)"
layout_files=$build/layout-files.txt
# A tracked file deleted in the work tree is not a layout fault.
(cd "$root" && git ls-files -z -- '*.cpp' '*.h' '*.c' '*.cc' '*.hpp' |
  xargs -0 -r sh -c 'for f; do if [ -f "$f" ]; then printf "%s\0" "$f"; fi; done' sh) >"$layout_files"
if ! (cd "$root" && xargs -0 -r clang-format-14 --dry-run --Werror <"$layout_files" >/dev/null 2>&1); then
  echo "not in the tree's clang-format layout (fix with clang-format-14 -i FILE):"
  (cd "$root" && xargs -0 -r sh -c 'for f; do clang-format-14 --dry-run --Werror "$f" >/dev/null 2>&1 ||
    echo "  $f"; done' sh <"$layout_files")
  exit 1
fi

echo "== host build (pure core, sanitizers)"
cmake -S "$root" -B "$build/host" -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build/host" -j"$jobs" >"$build/host-build.log" 2>&1 || { tail -50 "$build/host-build.log"; exit 1; }

echo "== fuzz build (pure core, libFuzzer)"
CC=clang CXX=clang++ cmake -S "$root" -B "$build/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIEWER_FUZZ=ON >/dev/null
cmake --build "$build/fuzz" -j"$jobs" >"$build/fuzz-build.log" 2>&1 || { tail -50 "$build/fuzz-build.log"; exit 1; }

echo "== Windows build"
configure_windows_build
cmake --build "$build/win" -j"$jobs" >"$build/win-build.log" 2>&1 || { tail -50 "$build/win-build.log"; exit 1; }

# The release folder: the prefixes get their compressor from its .inf.
bash "$root/scripts/make_release.sh" "$build/win" "$build/release"

runtime=$build/win/runtime
mkdir -p "$runtime"
source "$root/scripts/private_services.sh"
# Two test displays: the window tests take most of the run's time one by one,
# so two of them run at once, each on a display (with its own prefix) of its
# own. ctest hands them out from the resource file (see test_display_slot.sh).
stop_services_on_exit "$build/win" "0 1 1:1"
start_xvfb "$runtime" 90 1600x1200
start_xvfb "$runtime" 90 1600x1200 VIEWER_TEST_DISPLAY_1
start_pulse "$runtime" viewer_test
displays=$runtime/test_displays.json
cat >"$displays" <<'JSON'
{"version": {"major": 1, "minor": 0},
 "local": [{"displays": [{"id": "0", "slots": 1}, {"id": "1", "slots": 1}]}]}
JSON

# One persistent wineserver per prefix for the whole run: without it every
# test program pays for a server start. The prefix set-up leaves a server
# running for a few seconds (and a run that was killed may leave a persistent
# one): let it end first. Then start Wine's own services on no pipe: they
# inherit the output pipes of the program that starts them and outlive it,
# which would hold a test's output open. The window tests' prefix is started
# on the test display, so its desktop process can show their windows.
for kind in 0 1 1:1; do
  (
    export VIEWER_NEEDS_DISPLAY=${kind%%:*}
    if [[ $kind == *:* ]]; then export VIEWER_DISPLAY_SLOT=${kind#*:}; fi
    source "$root/scripts/wine_env.sh" "$build/win"
    timeout 30 wineserver -w || wineserver -k
    wineserver -p
    wine wineboot </dev/null >/dev/null 2>&1
    # The AVI export writes through the project's own compressor, installed
    # from the release folder as users install it.
    bash "$root/scripts/install_compressor.sh" "$build/release"
  )
done

status=0
echo "== host tests"
ctest --test-dir "$build/host" -j"$jobs" --output-on-failure --timeout 600 "$@" || status=1
echo "== fuzzer"
ctest --test-dir "$build/fuzz" --output-on-failure --timeout 600 "$@" || status=1
echo "== Windows tests (Wine)"
ctest --test-dir "$build/win" -j"$jobs" --output-on-failure --timeout 300 --resource-spec-file "$displays" "$@" ||
  status=1
exit $status
