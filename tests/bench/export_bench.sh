#!/usr/bin/env bash
# Benchmark of the Make AVI export of one channel (not a test).
# Writes one-channel backups of 704x576 H.264 at 25 fps with sound with the
# fixture writer, for two kinds of device: device type 22, whose canvas takes
# the picture's size (704x576, no caption), and the ring model's type 5, whose
# pictures are stretched onto a 720x480 canvas with the caption. Exports each
# backup's channel under Wine on a private Xvfb through bench_export (the
# dialog's steps: reader, decoder bank, canvas, caption, preview, AVI writer
# with the installed MS Video 1 compressor), ROUNDS times, and prints each
# round's pictures per second, multiple of real time and time per picture by
# step. Then the Linux ffmpeg encodes the very same canvas pictures with
# -c:v msvideo1 from a raw file, ROUNDS times, with a key picture every
# picture as the export writes them (-keyint_min 0), and the time per picture
# of each is set beside the export's, with how near each file comes to the
# pictures (PSNR). Prints the machine load at start and end.
# Aims: 4x real time (100 pictures/s) and at most 1.5x the Linux ffmpeg's
# time per picture.
# Assumes the Windows build exists and its display prefix has the compressor
# installed: run scripts/run_tests.sh first. Run it while no test run uses
# the same build folder: both use its display prefix.
#
# Usage: tests/bench/export_bench.sh [ROUNDS] [SECONDS]   (default 3 rounds, 10 s)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${VIEWER_BUILD_DIR:-$root/build}
win=$build/win
work=$build/bench/export
rounds=${1:-3}
seconds=${2:-10}
bench=$win/tests/bench_export.exe

[ -f "$bench" ] || { echo "no $bench: build the Windows tree first (scripts/run_tests.sh)" >&2; exit 1; }
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "ROUNDS must be a positive number" >&2; exit 2; }
[[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "SECONDS must be a positive number" >&2; exit 2; }
salt=$(sed -n 's/^PASSWORD_SALT_HEX:INTERNAL=//p' "$win/CMakeCache.txt")
[ -n "$salt" ] || { echo "no PASSWORD_SALT_HEX in $win/CMakeCache.txt" >&2; exit 1; }
mkdir -p "$work/streams" "$work/runtime"

# The backups, made once for each length.
camera=$work/export_camera_704x576_${seconds}s.exe
recorder=$work/export_recorder_704x576_${seconds}s.rmv
if [ ! -f "$camera" ] || [ ! -f "$recorder" ]; then
  python3 - "$root" "$work" "$salt" "$seconds" "$camera" "$recorder" <<'EOF'
import os
import sys

root, work, salt, seconds = sys.argv[1], sys.argv[2], bytes.fromhex(sys.argv[3]), int(sys.argv[4])
camera, recorder = sys.argv[5], sys.argv[6]
sys.path.insert(0, os.path.join(root, "tools", "fixtures"))
import backup_writer as bw  # noqa: E402
import make_fixtures as mf  # noqa: E402

ctx = mf.Context(work, salt, os.path.join(work, "streams"))
backups = (
    (camera, bw.Backup(bw.Header(version=2, device_code=23000, channel_names=["CH1"], channel_mask=1),
                       form="exe", device_type=22)),
    (recorder, bw.Backup(bw.Header(version=2, model_name="L4", channel_names=["CH1"], channel_mask=1),
                         device_type=5)),
)
for path, backup in backups:
    mf.write_av(ctx, backup, b"NDAv", [0], audio="ima1", sizes={0: (704, 576)}, seconds=seconds)
    backup.build(path, mf.expect())
EOF
fi

source "$root/scripts/private_services.sh"
stop_services_on_exit "$win" "1"
start_xvfb "$work/runtime" 650 1600x1200

win_path() { echo "Z:${1//\//\\}"; }
avi=$work/export_bench.avi
linux_avi=$work/export_bench_linux.avi
raw=$work/export_bench.raw
back=$work/export_bench_back.raw

# How near a file's pictures come to the canvas pictures: a faster export must
# not be a worse one. Each file is decoded picture by picture first: the
# writer leaves a place empty where a recorded second has fewer pictures than
# the rate, and a decode by time would fill it with a copy and shift every
# later picture.
psnr() {
  ffmpeg -v error -y -i "$1" -vsync passthrough -f rawvideo -pix_fmt bgr0 "$back"
  ffmpeg -v info -f rawvideo -pix_fmt bgr0 -s "$2" -framerate 25 -i "$back" \
    -f rawvideo -pix_fmt bgr0 -s "$2" -framerate 25 -i "$raw" -lavfi "[0:v][1:v]psnr" -f null - 2>&1 |
    sed -n 's/.*PSNR .*average:\([0-9.a-z]*\).*/\1/p'
  rm -f "$back"
}

# run_case NAME BACKUP
run_case() {
  local name=$1 backup=$2 lines=() linux=() round extra line size pictures start end
  echo "== $name"
  for round in $(seq "$rounds"); do
    # The raw pictures are written once; their read-back is outside the clocks.
    extra=()
    [ "$round" = 1 ] && extra=("$(win_path "$raw")")
    line=$("$win/wine_run.sh" --display "$bench" "$(win_path "$backup")" 1 "$(win_path "$avi")" "${extra[@]}" |
           tr -d '\r') || { echo "bench_export failed" >&2; exit 1; }
    echo "$line"
    lines+=("$line")
  done
  read -r size pictures < <(sed -n 's/^export \([0-9]*x[0-9]*\) \([0-9]*\) pictures .*/\1 \2/p' <<<"${lines[0]}")
  [ -n "${pictures:-}" ] || { echo "no figures from bench_export" >&2; exit 1; }
  for round in $(seq "$rounds"); do
    start=$(date +%s.%N)
    ffmpeg -v error -y -f rawvideo -pix_fmt bgr0 -s "$size" -framerate 25 -i "$raw" -c:v msvideo1 -keyint_min 0 -f avi "$linux_avi"
    end=$(date +%s.%N)
    linux+=("$(python3 -c "print($end - $start)")")
  done
  echo "PSNR against the canvas pictures: export $(psnr "$avi" "$size") dB, Linux ffmpeg $(psnr "$linux_avi" "$size") dB"
  rm -f "$raw"

  python3 - "$name" "$pictures" "${#lines[@]}" "${lines[@]}" "${linux[@]}" <<'PY'
import re
import statistics
import sys

name, pictures, rounds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
lines = sys.argv[4:4 + rounds]
linux = [float(s) for s in sys.argv[4 + rounds:]]
ours = [float(re.search(r"([0-9.]+) pictures/s", line).group(1)) for line in lines]
ours_ms = [1000 / f for f in ours]
linux_ms = [1000 * s / pictures for s in linux]
print("Linux ffmpeg -c:v msvideo1, same pictures: ms per picture " + " ".join(f"{m:.2f}" for m in linux_ms))
print(f"export pictures/s: median {statistics.median(ours):.1f} (min {min(ours):.1f}, max {max(ours):.1f}); "
      f"x real time median {statistics.median(ours) / 25:.2f}")
ratio = statistics.median(ours_ms) / statistics.median(linux_ms)
print(f"time per picture, export / Linux ffmpeg: {ratio:.2f} (medians {statistics.median(ours_ms):.2f} ms / "
      f"{statistics.median(linux_ms):.2f} ms)")
print(f"{name}: aim 4x real time " + ("met" if statistics.median(ours) >= 100 else "missed") +
      "; aim at most 1.5x the Linux ffmpeg's time " + ("met" if ratio <= 1.5 else "missed"))
PY
}

echo "load at start: $(cat /proc/loadavg)"
run_case "camera, 704x576 canvas (device type 22)" "$camera"
run_case "recorder, 720x480 canvas with caption (device type 5)" "$recorder"
echo "load at end: $(cat /proc/loadavg)"
