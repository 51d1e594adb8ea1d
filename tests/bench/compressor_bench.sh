#!/usr/bin/env bash
# Encoding benchmark of the project's MS Video 1 compressor (not a test).
# Writes 704x576 32-bit pictures through AVIFile and the installed compressor
# under Wine, as the multi-device viewer's export does (quality 10000, a key
# picture every picture, no data rate), timing the stream writes alone; then
# has the Linux ffmpeg encode the same pictures with -c:v msvideo1 from a raw
# file and times that whole run. Prints the pictures per second of each and
# the ratio of the time per picture.
# Assumes the Windows build exists and its prefix has the compressor
# installed: run scripts/run_tests.sh first.
#
# Usage: tests/bench/compressor_bench.sh [PICTURES]   (default 250)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${VIEWER_BUILD_DIR:-$root/build}
win=$build/win
work=$build/bench
pictures=${1:-250}
writer=$win/tests/compressor_avi_writer.exe
width=704
height=576

[ -f "$writer" ] || { echo "no $writer: build the Windows tree first (scripts/run_tests.sh)" >&2; exit 1; }
[[ $pictures =~ ^[1-9][0-9]*$ ]] || { echo "PICTURES must be a positive number" >&2; exit 2; }
mkdir -p "$work"
avi=$work/compressor_bench.avi
refs=$work/compressor_bench.raw

line=$("$win/wine_run.sh" "$writer" "Z:${avi//\//\\}" MSVC $width $height 25 "$pictures" 10000 1 0 0 plain \
  "Z:${refs//\//\\}")
ours=$(tr -d "\r" <<<"$line" | sed -n "s/^written [0-9]* pictures, \([0-9.]*\) s$/\1/p")
[ -n "$ours" ] || { echo "writer: $line" >&2; exit 1; }

start=$(date +%s.%N)
ffmpeg -v error -y -f rawvideo -pix_fmt bgr0 -s ${width}x${height} -framerate 25 -i "$refs" \
  -c:v msvideo1 -f avi "$work/compressor_bench_linux.avi"
end=$(date +%s.%N)
rm -f "$refs"

python3 - "$pictures" "$ours" "$start" "$end" <<'PY'
import sys
pictures, ours, start, end = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
linux = end - start
print(f"our compressor through AVIFile (Wine): {pictures / ours:.1f} pictures/s")
print(f"Linux ffmpeg -c:v msvideo1:            {pictures / linux:.1f} pictures/s")
print(f"time per picture, ours / Linux ffmpeg:  {ours / linux:.2f}")
PY
