#!/usr/bin/env bash
# Decoding benchmark of the multi-device viewer's H.264 decoders (not a test).
# Makes two 10-second streams with the Linux ffmpeg (testsrc2, libx264
# baseline, no B-frames, a key frame with parameter sets every second, one
# thread): 1920x1080 for device type 20 and 704x576 for device type 5, which
# deinterlaces. Splits them into payloads and an index with the fixture
# writer's splitter, times the Linux ffmpeg doing what the decoder classes do
# (decode and convert each picture to BGRA at the same size with fast
# bilinear filtering, one thread for each), runs bench_decode under Wine on
# each and prints the figures with their ratios.
# Assumes the Windows build with bench_decode exists: run scripts/run_tests.sh
# first, or build the target in build/win.
#
# Usage: tests/bench/decode_bench.sh [REPEAT]   (default 7 rounds over each stream)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${VIEWER_BUILD_DIR:-$root/build}
win=$build/win
work=$build/bench
repeat=${1:-7}
bench=$win/tests/bench_decode.exe
seconds=10

[ -f "$bench" ] || { echo "no $bench: build the Windows tree first (scripts/run_tests.sh)" >&2; exit 1; }
[[ $repeat =~ ^[1-9][0-9]*$ ]] || { echo "REPEAT must be a positive number" >&2; exit 2; }
mkdir -p "$work"

source "$root/tests/bench/decode_stream.sh"

declare -A linux_rate result
for size in 1920x1080:20 704x576:5; do
  dims=${size%:*}
  device=${size#*:}
  echo "== $dims, device type $device"
  stream=$(make_decode_stream decode "${dims%x*}" "${dims#*x}")
  base=$work/decode_$dims
  frames=$(wc -l <"$base.index")
  # Decoding and converting to BGRA on one thread, as the decoder classes do.
  linux_rate[$dims]=$(linux_best_fps "$stream" "$frames" "-threads 1" \
                      "-threads 1 -filter_threads 1 -sws_flags fast_bilinear -pix_fmt bgra")
  echo "linux ffmpeg decode+bgra, 1 thread: ${linux_rate[$dims]} fps ($frames frames, best of $repeat)"
  # Wine sees the root of the host's file system as drive Z:.
  result[$dims]=$("$win/wine_run.sh" "$bench" "Z:${base//\//\\}.payloads" "Z:${base//\//\\}.index" \
                  "$repeat" --device "$device" | tr -d '\r')
  echo "${result[$dims]}"
done

field() {  # field SIZE NAME COLUMN
  awk -v n="$2" -v c="$3" '$1 == n { print $c }' <<<"${result[$1]}"
}

echo "== summary (fps of the fastest pass; ratios are speeds: 1.000 = as fast)"
printf '%-10s %11s %10s %11s %13s %14s\n' "stream" "linux fps" "bare fps" "bare/linux" \
  "h264_dec/bare" "frame_dec/bare"
for dims in 1920x1080 704x576; do
  printf '%-10s %11s %10s %11s %13s %14s\n' "$dims" "${linux_rate[$dims]}" "$(field "$dims" bare 2)" \
    "$(awk -v b="$(field "$dims" bare 2)" -v l="${linux_rate[$dims]}" 'BEGIN { printf "%.3f", b / l }')" \
    "$(field "$dims" h264_decoder 4)" "$(field "$dims" frame_decode 4)"
done
for dims in 1920x1080 704x576; do
  echo "20 channels at $dims: $(field "$dims" channels20 2) fps in all," \
       "real-time factor $(field "$dims" channels20 5) (1.000: every channel at 25 fps)"
done
