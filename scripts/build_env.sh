# Sourced by run_tests.sh and demo.sh: the set-up both repeat. Leaves $root,
# $build, $ffmpeg_prefix and $ffmpeg_encoder_prefix set and configure_windows_build defined, after
# installing what the build needs (idempotent) and building FFmpeg for the
# Windows target (cached).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VIEWER_BUILD_DIR:-$root/build}
mkdir -p "$build"

bash "$root/scripts/setup.sh" >"$build/setup.log" 2>&1 || { tail -50 "$build/setup.log"; exit 1; }
ffmpeg_prefix=$(bash "$root/scripts/build_ffmpeg.sh" decoders | tail -n 1)
ffmpeg_encoder_prefix=$(bash "$root/scripts/build_ffmpeg.sh" encoders | tail -n 1)

# The cross build of the programs and their tests, in $build/win.
configure_windows_build() {
  cmake -S "$root" -B "$build/win" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw32.cmake" -DFFMPEG_PREFIX="$ffmpeg_prefix" \
    -DFFMPEG_ENCODER_PREFIX="$ffmpeg_encoder_prefix" >/dev/null
}
