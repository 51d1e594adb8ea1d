#!/usr/bin/env bash
# The main job at this stage: build, write a demo backup (a self-playing
# backup of a 4-channel recorder) and print what the viewers read from it.
# Installs what it needs first (idempotent).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VIEWER_BUILD_DIR:-$root/build}
mkdir -p "$build"

bash "$root/scripts/setup.sh" >"$build/setup.log" 2>&1 || { tail -50 "$build/setup.log"; exit 1; }
ffmpeg_prefix=$(bash "$root/scripts/build_ffmpeg.sh" | tail -n 1)
cmake -S "$root" -B "$build/win" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw32.cmake" -DFFMPEG_PREFIX="$ffmpeg_prefix" >/dev/null
cmake --build "$build/win" -j"$(nproc)" --target bkinfo >"$build/win-build.log" 2>&1 \
  || { tail -50 "$build/win-build.log"; exit 1; }

salt=$(sed -n 's/^#define PASSWORD_SALT_BYTES //p' "$root/shared/password_salt.h" | tr -d ' ,' | sed 's/0x//g' | tr 'A-F' 'a-f')
demo=$build/demo/demo_backup.exe
mkdir -p "$build/demo"
python3 "$root/tools/fixtures/make_fixtures.py" --demo "$demo" --salt "$salt" --streams "$build/streams"

"$build/win/wine_run.sh" "$build/win/tools/bkinfo.exe" "Z:${demo//\//\\}"
