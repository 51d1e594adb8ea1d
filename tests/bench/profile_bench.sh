#!/usr/bin/env bash
# Where the playing program's time goes (not a test): OrvendViewer playing 16
# or 20 channels of 1080p in the per-channel or the ring model (the pace
# measurement of view_pace_bench.sh), or TessalyHD's engine playing 16
# channels of 1080p30 into GDI tiles (hd_playback_bench.sh). Samples the
# program with perf for a few seconds of the measured stretch and prints the
# share of the samples, and the CPU milliseconds per picture, of each stage
# (decoding, conversion, the kernel, copies, Wine) with the functions that
# cost most; then the Linux ffmpeg decoding the same streams on the same
# cores, for the cost of decoding alone. A stripped program's functions are
# named from it linked again without stripping, which keeps its layout.
# Needs perf; run it while nothing else uses the build folder.
#
# Usage: tests/bench/profile_bench.sh [channel|ring [CHANNELS] | hd]   (default: channel 20)
#   BENCH_CORES=N   run on the first N cores (taskset -c 0-(N-1))
set -euo pipefail

target=${1:-channel}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/tests/bench/bench_setup.sh"
streams=()
case $target in
  ring | channel)
    channels=${2:-20}
    [[ $channels == 16 || $channels == 20 ]] || { echo "the channels are 16 or 20" >&2; exit 2; }
    program=$win/orvend_viewer/OrvendViewer.exe
    match=$work/${target}_pace/
    run=(bash "$root/tests/bench/view_pace_bench.sh" "${target}_pace" --channels "$channels")
    label="OrvendViewer, $target model, $channels channels of 1080p"
    for ((c = 0; c < channels; c++)); do streams+=("$win/streams/h264_ch${c}_1920x1080_14s.264"); done
    ;;
  hd)
    seconds=10
    program=$win/tests/bench_hd_playback.exe
    match=bench_hd_playback.exe
    run=(env HD_PLAYBACK_LAYOUTS=16 HD_PLAYBACK_PATHS=gdi bash "$root/tests/bench/hd_playback_bench.sh" "$seconds")
    label="TessalyHD's engine, 16 channels of 1080p30 in GDI tiles"
    streams=("$work/h264_refs3_ch0_1920x1080_$((seconds + 2))s_30fps_g30.264")
    ;;
  *) echo "profile channel, ring or hd" >&2; exit 2 ;;
esac
command -v perf >/dev/null || { echo "perf is not installed (Debian: linux-perf)" >&2; exit 1; }
[ -f "$program" ] || { echo "no $program: build the Windows tree first (scripts/run_tests.sh)" >&2; exit 1; }
out=$work/profile
mkdir -p "$out"
bench_cores

# A program linked with -s is linked again without it: the same objects in
# the same order, so its functions lie where the running program's do.
symbols=$program
name=$(basename "$program" .exe)
link=$(grep -- "g++.* -o $name.exe" "$(dirname "$program")/CMakeFiles/$name.dir/link.txt")
if [[ $link == *" -s "* ]]; then
  symbols=$out/${name}_symbols.exe
  link=${link// -s / }
  link=${link/-o $name.exe/-o $symbols}
  link=${link/-Wl,--out-implib,lib$name.dll.a/}
  (cd "$(dirname "$program")" && eval "$link")
  text() { i686-w64-mingw32-objdump -h "$1" | awk '$2 == ".text" { print $3, $4 }'; }
  [ "$(text "$symbols")" == "$(text "$program")" ] ||
    { echo "the program linked again has another layout: no names for its samples" >&2; exit 1; }
fi

"${run[@]}" >"$out/run.txt" 2>&1 &
bench=$!
# The playing program: the process of the run with the most threads.
pid=""
for _ in $(seq 1 600); do
  pid=$(ps -eo pid=,nlwp=,args= | awk -v match_="$match" \
    'index($0, match_) && $0 ~ /\.exe/ && $0 !~ /python/ { if ($2 > best) { best = $2; pid = $1 } } END { print pid }')
  # The shell that starts it under Wine has one thread; the playing program many.
  [ -n "$pid" ] && [ "$(ps -o nlwp= -p "$pid" 2>/dev/null || echo 0)" -gt 3 ] && break
  pid=""
  sleep 0.5
done
[ -n "$pid" ] || { wait "$bench" || true; cat "$out/run.txt"; echo "the program did not start" >&2; exit 1; }
# Into the measured stretch: the measurements settle for two seconds first.
sleep 5
perf record -q -e cpu-clock -F 999 -p "$pid" -o "$out/perf.data" -- sleep 4 >/dev/null 2>&1 || true
wait "$bench"
cat "$out/run.txt"
cpu_ms=$(sed -n 's/.* \([0-9.]*\) ms CPU a picture.*/\1/p' "$out/run.txt" | tail -1)
echo "=== where the time goes: $label, ${cpu_ms:-?} ms CPU a picture"
python3 "$root/tests/bench/profile_report.py" --perf-data "$out/perf.data" --symbols "$symbols" --cpu-ms "${cpu_ms:-0}"

echo "=== the Linux ffmpeg decoding the same streams, one thread each, $(nproc) at once; load at start: $(cat /proc/loadavg)"
linux_decode "${streams[@]}" | awk '{ sum += $2; n++ } END { if (n) printf "%.2f ms CPU a picture, the mean of %d streams\n", sum / n, n }'
echo "load at end: $(cat /proc/loadavg)"
