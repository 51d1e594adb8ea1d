#!/usr/bin/env bash
# Decoding benchmark of the multi-device viewer's H.264 decoders (not a test).
# Makes two 10-second streams with the Linux ffmpeg (testsrc2, libx264
# baseline, no B-frames, a key frame with parameter sets every second, one
# thread): 1920x1080 for device type 20 and 704x576 for device type 5, which
# deinterlaces. Splits them into payloads and an index with the fixture
# writer's splitter. Then, REPEAT rounds, each one run of the Linux ffmpeg
# doing what the decoder classes do (decode and convert each picture to BGRA
# at the same size with fast bilinear filtering, one thread for each)
# followed at once by one round of bench_decode under Wine: a change in the
# machine's load between rounds touches both sides of a round alike. Each
# round gives the ratio of the bare FFmpeg loop under Wine to the Linux run;
# the summary prints the median of those ratios (and of the decoder classes'
# own ratios to the bare loop), and the machine load at start and end. The
# twenty-channel figure comes from the last round's run: one pass of the
# stream on each of the twenty threads at once.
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

echo "load at start: $(cat /proc/loadavg)"

median() {  # the median of the numbers on standard input, one a line
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

declare -A result pairs
for size in 1920x1080:20 704x576:5; do
  dims=${size%:*}
  device=${size#*:}
  echo "== $dims, device type $device"
  stream=$(make_decode_stream decode "${dims%x*}" "${dims#*x}")
  base=$work/decode_$dims
  frames=$(wc -l <"$base.index")
  # Decoding and converting to BGRA on one thread, as the decoder classes do.
  linux_in="-threads 1"
  linux_out="-threads 1 -filter_threads 1 -sws_flags fast_bilinear -pix_fmt bgra"
  linux_seconds "$stream" "$linux_in" "$linux_out" >/dev/null  # warm-up
  rows=""
  for round in $(seq 1 "$repeat"); do
    seconds_linux=$(linux_seconds "$stream" "$linux_in" "$linux_out")
    channels=--no-channels
    ((round == repeat)) && channels=""
    # Wine sees the root of the host's file system as drive Z:.
    # shellcheck disable=SC2086
    out=$("$win/wine_run.sh" "$bench" "Z:${base//\//\\}.payloads" "Z:${base//\//\\}.index" 1 \
          --device "$device" $channels | tr -d '\r')
    linux_fps=$(awk -v f="$frames" -v t="$seconds_linux" 'BEGIN { printf "%.1f", f / t }')
    bare=$(awk '$1 == "bare" { print $2 }' <<<"$out")
    h264=$(awk '$1 == "h264_decoder" { print $4 }' <<<"$out")
    bank=$(awk '$1 == "frame_decode" { print $4 }' <<<"$out")
    [ -n "$bare" ] && [ -n "$h264" ] && [ -n "$bank" ] || { echo "bench_decode: $out" >&2; exit 1; }
    ratio=$(awk -v b="$bare" -v l="$linux_fps" 'BEGIN { printf "%.4f", b / l }')
    echo "round $round: linux $linux_fps fps, bare $bare fps, bare/linux $ratio," \
         "h264_dec/bare $h264, frame_dec/bare $bank"
    rows+="$ratio $h264 $bank"$'\n'
    result[$dims]=$out
  done
  pairs[$dims]=$rows
done

field() {  # field SIZE NAME COLUMN
  awk -v n="$2" -v c="$3" '$1 == n { print $c }' <<<"${result[$1]}"
}
column_median() {  # column_median SIZE COLUMN
  awk -v c="$2" 'NF { print $c }' <<<"${pairs[$1]}" | median
}

echo "== summary (medians over $repeat rounds of each round's ratios; ratios are speeds: 1.000 = as fast)"
printf '%-10s %11s %13s %14s\n' "stream" "bare/linux" "h264_dec/bare" "frame_dec/bare"
for dims in 1920x1080 704x576; do
  printf '%-10s %11.3f %13.3f %14.3f\n' "$dims" "$(column_median "$dims" 1)" "$(column_median "$dims" 2)" \
    "$(column_median "$dims" 3)"
done
for dims in 1920x1080 704x576; do
  echo "20 channels at $dims: $(field "$dims" channels20 2) fps in all," \
       "real-time factor $(field "$dims" channels20 5) (1.000: every channel at 25 fps)"
done
echo "load at end: $(cat /proc/loadavg)"
