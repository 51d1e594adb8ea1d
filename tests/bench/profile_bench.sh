#!/usr/bin/env bash
# Where the real OrvendViewer's time goes while it plays 16 or 20 channels of
# 1080p (not a test). Runs view_pace_bench.sh's pace measurement of one model
# and layout, samples the program with perf for a few seconds of the measured
# stretch, and prints the share of the samples, and the CPU milliseconds per
# picture, of each stage (decoding, conversion, the kernel, copies, Wine) with
# the functions that cost most; then the Linux ffmpeg decoding the same
# streams on the same cores, for the cost of decoding alone. The program's own
# functions are named from it linked again without stripping, which keeps its
# layout. Needs perf; run it while nothing else uses the build folder.
#
# Usage: tests/bench/profile_bench.sh [ring|channel] [CHANNELS]   (default: channel 20)
#   BENCH_CORES=N   run on the first N cores (taskset -c 0-(N-1))
set -euo pipefail

model=${1:-channel}
channels=${2:-20}
[[ $model == ring || $model == channel ]] || { echo "the model is ring or channel" >&2; exit 2; }
[[ $channels == 16 || $channels == 20 ]] || { echo "the channels are 16 or 20" >&2; exit 2; }
command -v perf >/dev/null || { echo "perf is not installed (Debian: linux-perf)" >&2; exit 1; }
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/tests/bench/bench_setup.sh"
out=$work/profile
mkdir -p "$out"
bench_cores

# The program linked again without -s: the same objects in the same order,
# so its functions lie where the running program's do.
program=$win/orvend_viewer
symbols=$out/OrvendViewer_symbols.exe
link=$(grep -- 'g++.* -o OrvendViewer.exe' "$program/CMakeFiles/OrvendViewer.dir/link.txt")
link=${link// -s / }
link=${link/-o OrvendViewer.exe/-o $symbols}
link=${link/-Wl,--out-implib,libOrvendViewer.dll.a/}
(cd "$program" && eval "$link")
text() { i686-w64-mingw32-objdump -h "$1" | awk '$2 == ".text" { print $3, $4 }'; }
[ "$(text "$symbols")" == "$(text "$program/OrvendViewer.exe")" ] ||
  { echo "the program linked again has another layout: no names for its samples" >&2; exit 1; }

bash "$root/tests/bench/view_pace_bench.sh" "${model}_pace" --channels "$channels" >"$out/run.txt" 2>&1 &
bench=$!
# The program: the backup the measurement plays, with the most threads.
pid=""
for _ in $(seq 1 600); do
  pid=$(ps -eo pid=,nlwp=,args= | awk -v dir="$work/${model}_pace/" \
    'index($0, dir) && $0 ~ /\.exe/ && $0 !~ /python/ { if ($2 > best) { best = $2; pid = $1 } } END { print pid }')
  # The shell that starts it under Wine has one thread; the playing program many.
  [ -n "$pid" ] && [ "$(ps -o nlwp= -p "$pid" 2>/dev/null || echo 0)" -gt 3 ] && break
  pid=""
  sleep 0.5
done
[ -n "$pid" ] || { wait "$bench" || true; cat "$out/run.txt"; echo "the program did not start" >&2; exit 1; }
# Into the measured stretch: the measurement settles for two seconds first.
sleep 5
perf record -q -e cpu-clock -F 999 -p "$pid" -o "$out/perf.data" -- sleep 4 >/dev/null 2>&1 || true
wait "$bench"
cat "$out/run.txt"
cpu_ms=$(sed -n 's/.*ratio [0-9.]*, \([0-9.]*\) ms CPU a picture.*/\1/p' "$out/run.txt" | tail -1)
echo "=== where the time goes: $model model, $channels channels of 1080p, ${cpu_ms:-?} ms CPU a picture"
python3 "$root/tests/bench/profile_report.py" --perf-data "$out/perf.data" --symbols "$symbols" --cpu-ms "${cpu_ms:-0}"

echo "=== the Linux ffmpeg decoding the same streams, one thread each, $(nproc) at once; load at start: $(cat /proc/loadavg)"
streams=()
for ((c = 0; c < channels; c++)); do streams+=("$win/streams/h264_ch${c}_1920x1080_14s.264"); done
linux_decode "${streams[@]}" | awk '{ sum += $2; n++ } END { if (n) printf "%.2f ms CPU a picture, the mean of %d streams\n", sum / n, n }'
echo "load at end: $(cat /proc/loadavg)"
