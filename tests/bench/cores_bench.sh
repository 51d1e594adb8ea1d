#!/usr/bin/env bash
# Both programs' largest layouts on a given number of cores, side by side (not
# a test): for each number of cores, every playback benchmark pinned to the
# first that many (BENCH_CORES), one after the other:
#   TessalyHD, 16 channels of 1080p30 in the 4 x 4 tiles, GDI, and its
#     decode-only run (hd_playback_bench.sh);
#   OrvendViewer's playback unpaced, ring and per-channel model, 16 and 20
#     channels of 1080p, GDI (playback_bench.sh);
#   the real OrvendViewer at normal speed in both models, 16 and 20 channels of
#     1080p (view_pace_bench.sh ring_pace and channel_pace);
# and the Linux ffmpeg decoding the very same streams on one thread each, as
# many at once as there are cores, on the same cores. Prints every
# benchmark's own output, then one table: each layout's real-time factor and
# CPU time per picture on each number of cores, and that CPU time over the
# Linux ffmpeg's per picture of the same streams on the same cores. The
# machine's load is printed with every run: other work on the machine slows
# the wall-clock figures more than the CPU time per picture.
# Needs the Windows build (scripts/run_tests.sh makes it) and the 14-second
# 1080p streams of the pace measurement (a first run encodes what is missing);
# run it while no test run uses the same build folder. About 6 minutes a
# number of cores on an idle 8-core machine.
#
# Usage: tests/bench/cores_bench.sh [CORES...]   (default 4 8)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/tests/bench/bench_setup.sh"
out=$build/bench/cores
mkdir -p "$out"
cores=("$@")
((${#cores[@]})) || cores=(4 8)
for n in "${cores[@]}"; do
  [[ $n =~ ^[1-9][0-9]*$ ]] && ((n <= $(nproc --all))) || { echo "cores must be from 1 to $(nproc --all)" >&2; exit 2; }
done
# Seconds of play of the high-definition runs; its backup holds two more.
hd_seconds=8
hd_stream=$work/h264_refs3_ch0_1920x1080_$((hd_seconds + 2))s_30fps_g30.264

for n in "${cores[@]}"; do
  echo "=== $n cores"
  BENCH_CORES=$n HD_PLAYBACK_LAYOUTS=16 HD_PLAYBACK_PATHS="null gdi" bash "$root/tests/bench/hd_playback_bench.sh" \
    "$hd_seconds" | tee "$out/hd_$n.txt"
  BENCH_CORES=$n PLAYBACK_BENCH_ONLY="*_[12][06]ch_1080p" PLAYBACK_BENCH_MODES=gdi \
    bash "$root/tests/bench/playback_bench.sh" 1 4 | tee "$out/playback_$n.txt"
  for model in ring channel; do
    BENCH_CORES=$n bash "$root/tests/bench/view_pace_bench.sh" "${model}_pace" --channels 16 20 \
      | tee "$out/${model}_pace_$n.txt"
  done
  (
    taskset -pc "0-$((n - 1))" "$BASHPID" >/dev/null
    echo "Linux ffmpeg, one thread a stream, $(nproc) at once; load at start: $(cat /proc/loadavg)"
    linux_decode "$hd_stream" "$win"/streams/h264_ch{0..19}_1920x1080_14s.264 | tee "$out/linux_$n.txt"
    echo "load at end: $(cat /proc/loadavg)"
  )
done

echo
echo "=== summary: real-time factor (RT), the process's CPU ms per picture, and that over the Linux ffmpeg's"
echo "    decoding of the same streams on the same cores (x ffmpeg)"
python3 - "$out" "$win/streams" "$hd_stream" "${cores[@]}" <<'PY'
import os
import re
import sys

out, streams, hd_stream, cores = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]


def read(name):
    path = os.path.join(out, name)
    return open(path).read() if os.path.exists(path) else ""


def linux(n, channels):
    ms = dict(line.split() for line in read("linux_%s.txt" % n).splitlines() if line.count(" ") == 1)
    if channels == "hd":
        return float(ms.get(hd_stream, 0))
    values = [float(ms.get(os.path.join(streams, "h264_ch%d_1920x1080_14s.264" % c), 0)) for c in range(channels)]
    return sum(values) / len(values) if all(values) else 0.0


def figures(n):
    """{layout: (RT, CPU ms a picture, Linux ms a picture)} of one number of cores."""
    rows = {}
    for line in read("hd_%s.txt" % n).splitlines():
        m = re.search(r"layout 16, 16 channels, (.*?)\s*: .*real-time factor ([\d.]+), .*?([\d.]+) ms CPU a picture",
                      line)
        if m:
            label = "TessalyHD 16 x 1080p30, " + ("decode only" if m.group(1).startswith("decode") else "GDI tiles")
            rows[label] = (float(m.group(2)), float(m.group(3)), linux(n, "hd"))
    for line in read("playback_%s.txt" % n).splitlines():
        f = line.split()
        if len(f) == 14 and re.match(r"(ring|channel)_(16|20)ch_1080p$", f[0]):
            label = "OrvendViewer %s model %s x 1080p, unpaced" % (f[1], f[3])
            rows[label] = (float(f[10]), float(f[12]), linux(n, int(f[3])))
    for model in ("ring", "channel"):
        for line in read("%s_pace_%s.txt" % (model, n)).splitlines():
            m = re.match(r"(\w+) model, (\d+) channels of 1080p: .*ratio ([\d.]+), ([\d.]+) ms CPU a picture", line)
            if m:
                label = "real OrvendViewer, %s model %s x 1080p" % (m.group(1), m.group(2))
                rows[label] = (float(m.group(3)), float(m.group(4)), linux(n, int(m.group(2))))
    return rows


table = {n: figures(n) for n in cores}
layouts = []
for n in cores:
    layouts += [k for k in table[n] if k not in layouts]
head = "%-48s" % "layout" + "".join(" | %2s cores: %5s %8s %8s %9s" % (n, "RT", "CPU ms", "ffmpeg", "x ffmpeg")
                                    for n in cores)
print(head)
print("-" * len(head))
for layout in layouts:
    cells = ""
    for n in cores:
        rt, cpu, ref = table[n].get(layout, (0, 0, 0))
        cells += " | %9s %5.3f %8.2f %8.2f %9.2f" % ("", rt, cpu, ref, cpu / ref if ref else 0)
    print("%-48s%s" % (layout, cells))
PY
echo "load at end: $(cat /proc/loadavg)"
