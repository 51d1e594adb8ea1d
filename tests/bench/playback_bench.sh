#!/usr/bin/env bash
# End-to-end playback benchmark of the multi-device viewer (not a test).
# Writes backups of 4, 16 and 20 channels of 704x576 and of 1920x1080 H.264
# at 25 fps with IMA ADPCM sound, cut from the 14-second streams the real
# viewer's pace measurement plays (view_pace_bench.sh), for the ring model (device type 5 for
# 704x576, 22 for 1080p) and the per-channel model (device type 20), with the
# fixture writer. Their frames are "NDAv" records, whose channel byte takes
# all 20 channels (the packed layouts keep only 16). Then plays each under Wine on a private Xvfb through
# bench_playback, once drawing through DirectDraw (forced by
# VIEWER_CHILD_PRESENTS) and once through GDI (the default under Wine), and prints the pictures drawn per second beside the
# decoding alone of the same frames.
# Aims: drawn/decode at least 0.909 (drawing and pacing cost at most 10 % over
# decoding); 16 channels of 704x576 at a real-time factor of at least 1.000;
# the ring model's 16 and 20 channels of 1080p in GDI mode likewise.
# For the ring model each run also prints, on lines starting with "#", how
# busy its decode workers were and each thread's share of the playing time by
# stage (reading, dispatching, drawing, and the waits between them).
# Prints the cores the run had, the machine load at start and end, and the
# process's CPU time per picture shown and per picture decoded alone.
# Needs the Windows build (scripts/run_tests.sh makes it); run it while no
# test run uses the same build folder: both use its display prefix.
#
# Usage: tests/bench/playback_bench.sh [ROUNDS] [SECONDS]
#        (default 1 round of each run, backups of 2 seconds, at most 14)
#   BENCH_CORES=N                 run on the first N cores (taskset -c 0-(N-1))
#   PLAYBACK_BENCH_ONLY=PATTERN   play only the backups whose name matches the
#                                 shell pattern (e.g. "*20ch_1080p")
#   PLAYBACK_BENCH_MODES="gdi"    the draw modes to run (default "ddraw gdi")
#   BENCH_RING_DECODE_WORKERS=N   the ring model's decode workers (default one
#                                 per processor; 1: the decode thread alone)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/tests/bench/bench_setup.sh"
work=$build/bench/playback
rounds=${1:-1}
seconds=${2:-2}
bench=$win/tests/bench_playback.exe

bench_prepare "$bench" ROUNDS "$rounds"
[[ $seconds =~ ^[1-9][0-9]*$ ]] && ((seconds <= 14)) || { echo "SECONDS must be a number from 1 to 14" >&2; exit 2; }
salt=$(sed -n 's/^PASSWORD_SALT_HEX:INTERNAL=//p' "$win/CMakeCache.txt")
[ -n "$salt" ] || { echo "no PASSWORD_SALT_HEX in $win/CMakeCache.txt" >&2; exit 1; }
mkdir -p "$work/runtime"

echo "== backups ($seconds s each; a first run encodes the streams it lacks)"
python3 - "$root" "$work" "$salt" "$seconds" "$win/streams" "${PLAYBACK_BENCH_ONLY:-*}" <<'EOF'
import fnmatch
import os
import sys

root, work, salt, seconds = sys.argv[1], sys.argv[2], bytes.fromhex(sys.argv[3]), int(sys.argv[4])
stream_dir, only = sys.argv[5], sys.argv[6]
STREAM_SECONDS = 14
sys.path.insert(0, os.path.join(root, "tools", "fixtures"))
import backup_writer as bw  # noqa: E402
import make_fixtures as mf  # noqa: E402

ctx = mf.Context(work, salt, stream_dir)
for size, label in (((704, 576), "704x576"), ((1920, 1080), "1080p")):
    for channels in (4, 16, 20):
        mask = (1 << channels) - 1
        names = ["CH%d" % (c + 1) for c in range(channels)]
        # Ring model: type 5 by its model name for 704x576; type 22, which
        # keeps 1080p pictures, by its device code in a self-playing backup.
        if label == "704x576":
            ring = bw.Backup(bw.Header(version=2, model_name="L4", channel_names=names, channel_mask=mask),
                             device_type=5)
        else:
            ring = bw.Backup(bw.Header(version=2, device_code=23000, channel_names=names, channel_mask=mask),
                             form="exe", device_type=22)
        per_channel = bw.Backup(bw.Header(version=2, model_name="S4", channel_names=names, channel_mask=mask),
                                device_type=20)
        for model, backup, ext in (("ring", ring, "exe" if ring.form == "exe" else "rmv"),
                                   ("channel", per_channel, "rmv")):
            name = "%s_%dch_%s" % (model, channels, label)
            if not fnmatch.fnmatchcase(name, only):
                continue
            path = os.path.join(work, "%s.%s" % (name, ext))
            mf.write_av(ctx, backup, b"NDAv", range(channels), audio="ima1",
                        sizes={c: size for c in range(channels)}, seconds=STREAM_SECONDS, until=seconds)
            backup.build(path, mf.expect())
            print(path)
EOF

bench_cores
source "$root/scripts/private_services.sh"
stop_services_on_exit "$win" "1"
start_xvfb "$work/runtime" 150 1600x1200

results=()
for backup in "$work"/ring_*ch_* "$work"/channel_*ch_*; do
  case $backup in *.json) continue ;; esac
  name=$(basename "${backup%.*}")
  # shellcheck disable=SC2053
  [[ $name == ${PLAYBACK_BENCH_ONLY:-*} ]] || continue
  for mode in ${PLAYBACK_BENCH_MODES:-ddraw gdi}; do
    # GDI is what users under Wine get; DirectDraw is forced.
    presents=0
    [ "$mode" = ddraw ] && presents=1
    # Wine sees the root of the host's file system as drive Z:.
    line=$(VIEWER_CHILD_PRESENTS=$presents "$win/wine_run.sh" --display "$bench" "Z:${backup//\//\\}" \
           "$name" "$rounds" | tr -d '\r' | grep -v '^#') || { echo "bench_playback failed on $name ($mode)" >&2; exit 1; }
    echo "$line"
    results+=("$line")
  done
done

echo "== summary (pictures on the screen and decode-only pictures per second, all channels together; CPU ms"
echo "   per picture shown and per picture decoded alone)"
printf '%s\n' "${results[@]}" | awk '
  BEGIN { printf "%-22s %-8s %-6s %9s %7s %8s %11s %11s %13s %9s %8s %7s %10s\n", "backup", "model", "draw",
          "pictures", "drawn", "dropped", "drawn fps", "decode fps", "drawn/decode", "realtime", "draw ms", "CPU ms",
          "decode CPU" }
  { printf "%-22s %-8s %-6s %9d %7d %8d %11.1f %11.1f %13.3f %9.3f %8.2f %7.2f %10.2f\n", $1, $2, $3, $5, $6, $7,
           $8, $9, $10, $11, $12, $13, $14
    if ($10 < 0.909) short_cost = short_cost " " $1 "/" $3
    if ($4 == 16 && $1 ~ /704x576/ && $11 < 1.0) short_real = short_real " " $1 "/" $3
    if ($2 == "ring" && $3 == "gdi" && $4 >= 16 && $1 ~ /1080p/ && $11 < 1.0) short_hd = short_hd " " $1 }
  END {
    print "aim drawn/decode >= 0.909 (at most 10 % over decoding): " (short_cost == "" ? "met" : "missed by" short_cost)
    print "aim 16 channels of 704x576 in real time: " (short_real == "" ? "met" : "missed by" short_real)
    print "aim ring model, 16 and 20 channels of 1080p in real time (GDI): " (short_hd == "" ? "met" : "missed by" short_hd) }'
echo "load at end: $(cat /proc/loadavg)"
