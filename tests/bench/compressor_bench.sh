#!/usr/bin/env bash
# Encoding benchmark of the project's MS Video 1 compressor (not a test).
# For each picture size, writes 32-bit pictures through AVIFile and the
# installed compressor under Wine, as the multi-device viewer's export does
# (quality 10000, a key picture every picture, no data rate), and has the Linux
# ffmpeg code the very same pictures (the writer saves them to a raw file)
# with its msvideo1 encoder at the same settings: a key picture every picture
# (-keyint_min 0; that encoder has no quality setting of its own, and ours
# keeps every block at 10000). Coding is timed against coding: ours is the
# time spent in the stream writes (conversion to 5:5:5, coding, the write into
# the file), the Linux encoder's is the sum of its encode steps by ffmpeg's own
# clock (-benchmark_all). Prints the pictures per second of each, the ratio of
# the time per picture, both file sizes (they must come within a few per cent
# of each other for the figures to compare the same work) and how near each
# file comes to the pictures (PSNR). Prints the machine load at start and end.
# Assumes the Windows build exists and its prefix has the compressor
# installed: run scripts/run_tests.sh first.
#
# Usage: tests/bench/compressor_bench.sh [PICTURES] [SIZES] [plain|detailed]
#   default 100 pictures, SIZES "720x480 1920x1080", detailed pictures
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${VIEWER_BUILD_DIR:-$root/build}
win=$build/win
work=$build/bench
pictures=${1:-100}
sizes=${2:-720x480 1920x1080}
kind=${3:-detailed}
writer=$win/tests/compressor_avi_writer.exe

[ -f "$writer" ] || { echo "no $writer: build the Windows tree first (scripts/run_tests.sh)" >&2; exit 1; }
[[ $pictures =~ ^[1-9][0-9]*$ ]] || { echo "PICTURES must be a positive number" >&2; exit 2; }
[[ $kind =~ ^(plain|detailed)$ ]] || { echo "the picture kind is plain or detailed" >&2; exit 2; }
mkdir -p "$work"
echo "load at start: $(cat /proc/loadavg)"

summary=()
for size in $sizes; do
  [[ $size =~ ^([0-9]+)x([0-9]+)$ ]] || { echo "a size is WIDTHxHEIGHT, not $size" >&2; exit 2; }
  width=${BASH_REMATCH[1]} height=${BASH_REMATCH[2]}
  avi=$work/compressor_bench_${size}.avi
  linux_avi=$work/compressor_bench_${size}_linux.avi
  refs=$work/compressor_bench_${size}.raw
  echo "== $size, $pictures $kind pictures"

  line=$("$win/wine_run.sh" "$writer" "Z:${avi//\//\\}" MSVC "$width" "$height" 25 "$pictures" 10000 1 0 0 "$kind" \
    "Z:${refs//\//\\}" | tr -d '\r')
  ours=$(sed -n "s/^written $pictures pictures, \([0-9.]*\) s$/\1/p" <<<"$line")
  [ -n "$ours" ] || { echo "writer: $line" >&2; exit 1; }

  # The encode steps' wall-clock microseconds, summed: two a picture (the
  # packet, then the encoder's answer that it wants the next picture).
  linux_us=$(ffmpeg -hide_banner -nostdin -y -benchmark_all -f rawvideo -pix_fmt bgr0 -s "${width}x${height}" \
      -framerate 25 -i "$refs" -c:v msvideo1 -keyint_min 0 -f avi "$linux_avi" 2>&1 \
    | awk '$1 == "bench:" && $8 ~ /^encode_video/ { sum += $6 } END { print sum + 0 }')
  [ "$linux_us" != 0 ] || { echo "ffmpeg printed no encode times" >&2; exit 1; }

  # How near each file comes to the pictures, decoded by the Linux ffmpeg.
  psnr() {
    ffmpeg -hide_banner -nostdin -i "$1" -f rawvideo -pix_fmt bgr0 -s "${width}x${height}" -i "$refs" \
      -lavfi "[0:v]format=bgr0[a];[a][1:v]psnr" -f null - 2>&1 \
      | sed -n 's/.*PSNR .* average:\([0-9.inf]*\) .*/\1/p' | tail -n 1
  }
  ours_psnr=$(psnr "$avi") linux_psnr=$(psnr "$linux_avi")
  ours_bytes=$(stat -c %s "$avi") linux_bytes=$(stat -c %s "$linux_avi")
  rm -f "$refs"

  summary+=("$(python3 - "$size" "$pictures" "$ours" "$linux_us" "$ours_bytes" "$linux_bytes" "$ours_psnr" \
    "$linux_psnr" <<'PY'
import sys
size, pictures, ours, linux_us = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
ours_bytes, linux_bytes, ours_psnr, linux_psnr = int(sys.argv[5]), int(sys.argv[6]), sys.argv[7], sys.argv[8]
linux = linux_us / 1e6
sizes = ours_bytes / linux_bytes
warn = "" if abs(sizes - 1) <= 0.05 else "   (sizes differ by more than 5 %: not the same work)"
print(f"{size:>10} {pictures / ours:9.1f} {pictures / linux:9.1f} {ours / linux:10.2f} "
      f"{ours_bytes:12d} {linux_bytes:12d} {sizes:7.3f} {ours_psnr:>7} {linux_psnr:>7}{warn}")
PY
  )")
done

echo "== summary: coding against coding (pictures/s; ratio: time per picture, ours / Linux)"
printf '%10s %9s %9s %10s %12s %12s %7s %7s %7s\n' "size" "ours" "linux" "ours/linux" "our bytes" \
  "linux bytes" "sizes" "our dB" "lin dB"
printf '%s\n' "${summary[@]}"
echo "load at end: $(cat /proc/loadavg)"
