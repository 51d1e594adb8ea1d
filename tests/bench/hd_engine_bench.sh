#!/usr/bin/env bash
# Playback benchmark of the high-definition engine (not a test). Makes a
# sixteen-channel backup of 1920x1080 H.264 at 30 frames per second (one
# stream of the fixture writer's, repeated on every channel), plays it with
# the engine's own ReadFile and decode threads and a draw callback that only
# counts (bench_hd_engine under Wine), and prints the pictures delivered per
# second per channel, the frames that never became a picture and the CPU use;
# then the bare decode loop's capacity on the same stream
# (bench_hd_decode), for comparison: sixteen channels need 16 x 30 = 480
# pictures a second.
# Assumes the Windows build exists: run scripts/run_tests.sh first.
#
# Usage: tests/bench/hd_engine_bench.sh [SECONDS]   (default 10)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/tests/bench/bench_setup.sh"
seconds=${1:-10}
bench=$win/tests/bench_hd_engine.exe
decode=$win/tests/bench_hd_decode.exe
bench_prepare "$bench" SECONDS "$seconds"

read -r backup payloads frames < <(python3 - "$root" "$work" "$seconds" <<'PY'
import os
import sys

root, work, seconds = sys.argv[1], sys.argv[2], int(sys.argv[3])
sys.path.insert(0, os.path.join(root, "tools", "fixtures"))
import backup_writer as bw  # noqa: E402
import streams  # noqa: E402

FPS = 30
path = streams.h264_refs3(work, 0, 1920, 1080, seconds, fps=FPS, gop=FPS)
with open(path, "rb") as f:
    frames = streams.split_h264(f.read())
header = bw.Header(version=2, device_code=3116, model_name="HD16-BENCH", string_format=1,
                   channel_names=["CH%d" % (i + 1) for i in range(16)], channel_mask=0xFFFF, bk_type=2)
backup = bw.Backup(header)
base = 1709294400
for k, (key, data) in enumerate(frames):
    t_us = base * 1000000 + k * 1000000 // FPS
    for ch in range(16):
        backup.add_frame(b"NDAp", ch, 1 if key else 2, base + k // FPS, data, fps=FPS, time_us=t_us, extra=ch + 1)
out = os.path.join(work, "hd_engine_16x1080p.rmv")
backup.build(out, {"open": False})
# The bare decode loop's input: payloads and an index.
stem = os.path.join(work, "hd_engine_1080p30")
offset = 0
with open(stem + ".payloads", "wb") as p, open(stem + ".index", "w") as i:
    for key, data in frames:
        p.write(data)
        i.write("%d %d %d %d %d\n" % (offset, len(data), 1 if key else 2, 1920, 1080))
        offset += len(data)
print(out, stem, len(frames))
PY
)

echo "== engine: 16 channels of 1920x1080 at 30 fps, ${seconds} s, null draw"
"$win/wine_run.sh" "$bench" "Z:${backup//\//\\}" "$seconds" "$frames" | tr -d '\r'
if [ -f "$decode" ]; then
  echo "== bare decode loop on one channel's stream (capacity of one thread)"
  "$win/wine_run.sh" "$decode" "Z:${payloads//\//\\}.payloads" "Z:${payloads//\//\\}.index" 3 | tr -d '\r'
fi
