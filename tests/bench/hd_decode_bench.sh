#!/usr/bin/env bash
# Decoding benchmark of the high-definition viewer's H.264 decoder (not a
# test). Makes a 10-second 1920x1080 stream with the Linux ffmpeg (testsrc2,
# libx264 baseline, no B-frames, a key frame with parameter sets every second,
# one thread), splits it into payloads and an index with the fixture writer's
# splitter, times the Linux ffmpeg doing what the decoder does (decode with two
# threads, low delay and the fast flag, convert each picture to YUYV 4:2:2 with
# fast bilinear filtering, at the same size and at 640x360), runs
# bench_hd_decode under Wine and prints the figures with their ratios.
# Assumes the Windows build with bench_hd_decode exists: run
# scripts/run_tests.sh first, or build the target in build/win.
#
# Usage: tests/bench/hd_decode_bench.sh [REPEAT]   (default 7 rounds)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${VIEWER_BUILD_DIR:-$root/build}
win=$build/win
work=$build/bench
repeat=${1:-7}
bench=$win/tests/bench_hd_decode.exe
seconds=10
width=1920
height=1080

[ -f "$bench" ] || { echo "no $bench: build the Windows tree first (scripts/run_tests.sh)" >&2; exit 1; }
[[ $repeat =~ ^[1-9][0-9]*$ ]] || { echo "REPEAT must be a positive number" >&2; exit 2; }
mkdir -p "$work"

source "$root/tests/bench/decode_stream.sh"
stream=$(make_decode_stream hd_decode "$width" "$height")
base=$work/hd_decode_${width}x${height}
frames=$(wc -l <"$base.index")

# Decoding with two threads, low delay and the fast flag, converting to YUYV
# 4:2:2 with fast bilinear filtering, as the decoder does. $1: extra output options.
linux_fps() {
  linux_best_fps "$stream" "$frames" "-threads 2 -flags low_delay -flags2 +fast -ec deblock" \
    "-threads 1 -filter_threads 1 -sws_flags fast_bilinear $1 -pix_fmt yuyv422"
}

linux_own=$(linux_fps "")
linux_scaled=$(linux_fps "-s 640x360")
echo "linux ffmpeg decode+yuyv ${width}x${height}: $linux_own fps; scaled to 640x360: $linux_scaled fps" \
     "($frames frames, best of $repeat)"
# Wine sees the root of the host's file system as drive Z:.
result=$("$win/wine_run.sh" "$bench" "Z:${base//\//\\}.payloads" "Z:${base//\//\\}.index" "$repeat" | tr -d '\r')
echo "$result"

field() { awk -v n="$1" -v c="$2" '$1 == n { print $c }' <<<"$result"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

echo "== summary (fps of the fastest pass; ratios are speeds: 1.000 = as fast)"
printf '%-18s %10s %10s %12s %14s %13s\n' "output" "linux fps" "bare fps" "decoder fps" "decoder/bare" "decoder/linux"
printf '%-18s %10s %10s %12s %14s %13s\n' "${width}x${height}" "$linux_own" "$(field bare 2)" "$(field hd_decoder 2)" \
  "$(field hd_decoder 4)" "$(ratio "$(field hd_decoder 2)" "$linux_own")"
printf '%-18s %10s %10s %12s %14s %13s\n' "640x360" "$linux_scaled" "$(field bare_scaled 2)" \
  "$(field hd_decoder_scaled 2)" "$(field hd_decoder_scaled 4)" "$(ratio "$(field hd_decoder_scaled 2)" "$linux_scaled")"
echo "per ${width}x${height} frame: decoder $(field hd_decoder 3) ms, bare $(field bare 3) ms"
