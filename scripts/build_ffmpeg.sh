#!/usr/bin/env bash
# Builds FFmpeg for the Windows target from Debian's source package, static and
# cut down to what is used. The result is cached outside the work tree and
# rebuilt only when the source version or the configure line changes.
# Prints the install prefix on its last line.
#
# Usage: build_ffmpeg.sh [decoders|encoders]
#   decoders (default): what the programs decode with.
#   encoders: what the Video for Windows compressor DLL codes with. A build of
#     its own: linked statically, every codec a build has comes along with
#     FFmpeg's codec list, and the programs must not carry encoders they never
#     use (a self-playing backup's program has a size limit).
set -euo pipefail

CACHE_ROOT=${VIEWER_CACHE_DIR:-$HOME/.cache/cctv-backup-viewers}
HOST=i686-w64-mingw32

# The decoders are built for size: a self-playing backup's program has a size
# limit. The few C files where decoding and conversion spend most of their
# time are built for speed all the same: the bitstream reading, macroblock
# reconstruction and deblocking of H.264, and the conversion to packed pixels
# that shrunk pictures take (plain C; the rest of decoding leans on assembly,
# which the size setting leaves alone). Built for size, their small helpers
# stay calls and their sums go through memory: the playback of 20 channels of
# 1080p took 5 to 9 % more CPU time per picture, to save 60 KB of program.
# Their code is integer arithmetic: the pictures are the same either way.
# The encoders are built for speed: the compressor DLL has no size limit. The
# DLL codes MS Video 1 with its own block coder now; FFmpeg's MS Video 1
# encoder stays in the configuration only so that the cached build (keyed by
# the configure line and the files built for speed) serves trees before and
# after that change.
case ${1:-decoders} in
  decoders)
    SIZE_FLAGS=(--enable-small)
    SPEED_OBJECTS=(libavcodec/h264_cavlc.o libavcodec/h264_mb.o libavcodec/h264_slice.o libavcodec/h264_loopfilter.o
                   libswscale/output.o) ;;
  *) SIZE_FLAGS=() SPEED_OBJECTS=() ;;
esac
CONFIGURE_FLAGS=(
  --target-os=mingw32 --arch=x86 --cross-prefix=$HOST-
  --cc=$HOST-gcc-posix --cxx=$HOST-g++-posix
  --enable-static --disable-shared "${SIZE_FLAGS[@]}" --disable-debug
  --disable-autodetect --disable-programs --disable-doc --disable-network
  --disable-everything --disable-avformat --disable-avdevice --disable-avfilter
  --disable-swresample --disable-postproc
)
case ${1:-decoders} in
  decoders) CONFIGURE_FLAGS+=(--enable-decoder=h264,mpeg4 --enable-parser=h264,mpeg4video --enable-swscale) ;;
  encoders) CONFIGURE_FLAGS+=(--enable-encoder=msvideo1,mpeg4 --enable-swscale) ;;
  *) echo "build_ffmpeg: unknown configuration $1" >&2; exit 2 ;;
esac

version=$(apt-cache showsrc ffmpeg 2>/dev/null | awk '/^Version:/ && !v { v = $2 } END { print v }')
[ -n "$version" ] || { echo "build_ffmpeg: no ffmpeg source package known to apt" >&2; exit 1; }
key=$(printf '%s\n' "$version" "${CONFIGURE_FLAGS[@]}" "${SPEED_OBJECTS[@]}" | sha256sum | cut -c1-16)
prefix=$CACHE_ROOT/ffmpeg-$key

if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work=$CACHE_ROOT/ffmpeg-src-$key
rm -rf "$work" "$prefix"
mkdir -p "$work"
(
  cd "$work"
  apt-get source --download-only "ffmpeg=$version" >/dev/null 2>&1
  tar xf ffmpeg_*.orig.tar.xz
  cd ffmpeg-*/
  ./configure --prefix="$prefix" "${CONFIGURE_FLAGS[@]}" >"$work/configure.log" 2>&1 \
    || { tail -30 "$work/configure.log" >&2; exit 1; }
  # The later -O2 wins over the configuration's -Os.
  for object in "${SPEED_OBJECTS[@]}"; do
    echo "$object: CFLAGS += -O2" >>ffbuild/config.mak
  done
  make -j"$(nproc)" >"$work/make.log" 2>&1 || { tail -30 "$work/make.log" >&2; exit 1; }
  make install >/dev/null
)
rm -rf "$work"
touch "$prefix/.complete"
echo "$prefix"
