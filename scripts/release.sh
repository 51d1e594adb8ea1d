#!/usr/bin/env bash
# Builds both programs and the video compressor for Windows and puts the
# release folder together in build/release (see make_release.sh). Installs
# what it needs first (idempotent).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/build_env.sh"
configure_windows_build
cmake --build "$build/win" -j"$(nproc)" --target OrvendViewer TessalyHD vfwenc >"$build/win-build.log" 2>&1 ||
  { tail -50 "$build/win-build.log"; exit 1; }
bash "$root/scripts/make_release.sh" "$build/win" "$build/release"
