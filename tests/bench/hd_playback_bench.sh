#!/usr/bin/env bash
# End-to-end playback benchmark of the high-definition viewer (not a test).
# Makes backups of 16, 4 and 1 channels of 1920x1080 H.264 at 30 frames per
# second with A-law sound on the first channel, and plays each with the real
# engine into real tiles laid out as the program does (4 x 4, 2 x 2, the
# single full-size view), captions drawn on the decode threads
# (bench_hd_playback under Wine, on a private Xvfb and sound sink). For every
# layout, side by side in one run: the decode-only figure (a counting draw
# callback), the tiles on this platform's default path (GDI under Wine) and
# the tiles on the Direct3D path (forced). Prints the cores the run had, the
# machine load at start and end, and the CPU time per picture drawn.
# Assumes the Windows build exists: run scripts/run_tests.sh first. Run it
# while no test run uses the same build folder: both use its display prefix.
#
# Usage: tests/bench/hd_playback_bench.sh [SECONDS]   (default 10 of play per run)
#   BENCH_CORES=N             run on the first N cores (taskset -c 0-(N-1))
#   HD_PLAYBACK_LAYOUTS="16"  the layouts to play (default "16 4 1")
#   HD_PLAYBACK_PATHS="null gdi"  the runs of each (default "null gdi d3d":
#                             decode only, GDI tiles, Direct3D tiles)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/tests/bench/bench_setup.sh"
seconds=${1:-10}
bench=$win/tests/bench_hd_playback.exe
bench_prepare "$bench" SECONDS "$seconds"

# Two seconds more data than play, so that a path that keeps up never runs out.
python3 - "$root" "$work" "$((seconds + 2))" <<'PY'
import os
import sys

root, work, seconds = sys.argv[1], sys.argv[2], int(sys.argv[3])
sys.path.insert(0, os.path.join(root, "tools", "fixtures"))
import backup_writer as bw  # noqa: E402
import streams  # noqa: E402

FPS = 30
ALAW_BYTES = 320  # 40 ms at 8000 Hz
base = 1709294400
path = streams.h264_refs3(work, 0, 1920, 1080, seconds, fps=FPS, gop=FPS)
with open(path, "rb") as f:
    frames = streams.split_h264(f.read())
with open(streams.pcm(work, 0, "alaw", seconds), "rb") as f:
    sound = f.read()
chunks = [sound[i:i + ALAW_BYTES] for i in range(0, len(sound) - ALAW_BYTES + 1, ALAW_BYTES)]
for channels in (16, 4, 1):
    out = os.path.join(work, "hd_playback_%dx1080p.rmv" % channels)
    if os.path.exists(out):
        continue
    header = bw.Header(version=2, device_code=3116, model_name="HD16-BENCH", string_format=1,
                       channel_names=["CH%d" % (i + 1) for i in range(channels)],
                       channel_mask=(1 << channels) - 1, bk_type=2)
    backup = bw.Backup(header)
    events = [(k / FPS, 0, k, key, data) for k, (key, data) in enumerate(frames)]
    events += [(j * 0.04, 1, j, None, c) for j, c in enumerate(chunks)]
    events.sort(key=lambda e: (e[0], e[1]))
    for t, kind, _, key, data in events:
        t_us = base * 1000000 + round(t * 1e6)
        if kind == 0:
            for ch in range(channels):
                backup.add_frame(b"NDAp", ch, 1 if key else 2, base + int(t), data, fps=FPS, time_us=t_us,
                                 extra=ch + 1)
        else:
            backup.add_frame(b"NDAp", 0, 3, base + int(t), data, fps=FPS, time_us=t_us, extra=1)
    backup.build(out, {"open": False})
PY

# The display, the sound sink and Wine's server run on the cores given too,
# as they would on a machine with that many.
bench_cores
runtime=$build/bench/hd_playback_runtime
mkdir -p "$runtime"
source "$root/scripts/private_services.sh"
stop_services_on_exit "$win" "1"
start_xvfb "$runtime" 502 1600x1200
start_pulse "$runtime" hd_playback_bench

for channels in ${HD_PLAYBACK_LAYOUTS:-16 4 1}; do
  backup="Z:$(echo "$work/hd_playback_${channels}x1080p.rmv" | tr / '\\')"
  for path in ${HD_PLAYBACK_PATHS:-null gdi d3d}; do
    case $path in
      null) kind=null presents=0 ;;
      gdi) kind=tiles presents=0 ;;
      d3d) kind=tiles presents=1 ;;
      *) echo "unknown path $path" >&2; exit 2 ;;
    esac
    VIEWER_CHILD_PRESENTS=$presents "$win/wine_run.sh" --display "$bench" "$backup" "$channels" "$channels" \
      "$seconds" "$kind" | tr -d '\r'
  done
done
echo "load at end: $(cat /proc/loadavg)"
