# What the decoding benchmarks share; sourced after they set root, work,
# seconds and repeat.

# Makes a SECONDS-long H.264 stream of WIDTH x HEIGHT with the Linux ffmpeg and
# splits it with the fixture writer's splitter into $work/PREFIX_WIDTHxHEIGHT
# .payloads and .index (offset, length, frame type, width, height per line).
# Prints the stream's path.
make_decode_stream() {  # PREFIX WIDTH HEIGHT
  python3 - "$root" "$work" "$1" "$2" "$3" "$seconds" <<'PY'
import os
import sys

root, work, prefix = sys.argv[1], sys.argv[2], sys.argv[3]
width, height, seconds = int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6])
sys.path.insert(0, os.path.join(root, "tools", "fixtures"))
import streams  # noqa: E402

path = streams.h264(work, channel=0, width=width, height=height, seconds=seconds)
with open(path, "rb") as f:
    frames = streams.split_h264(f.read())
base = os.path.join(work, "%s_%dx%d" % (prefix, width, height))
offset = 0
with open(base + ".payloads", "wb") as payloads, open(base + ".index", "w") as index:
    for is_key, data in frames:
        payloads.write(data)
        index.write("%d %d %d %d %d\n" % (offset, len(data), 1 if is_key else 2, width, height))
        offset += len(data)
print(path)
PY
}

# Seconds of one run of the Linux ffmpeg on STREAM by its own clock (process
# start-up left out). INPUT and OUTPUT are the options before and after the
# input.
linux_seconds() {  # STREAM INPUT OUTPUT
  local rtime
  # shellcheck disable=SC2086
  rtime=$(ffmpeg -hide_banner -nostdin -benchmark $2 -i "$1" $3 -f null - 2>&1 \
          | sed -n 's/^bench: utime=.* rtime=\([0-9.]*\)s$/\1/p')
  [ -n "$rtime" ] || { echo "ffmpeg printed no benchmark time for $1" >&2; exit 1; }
  echo "$rtime"
}

# Frames per second of the Linux ffmpeg on STREAM: the fastest of $repeat runs
# after one warm-up run, as the benchmark programs keep their fastest pass.
linux_best_fps() {  # STREAM FRAMES INPUT OUTPUT
  local stream=$1 frames=$2 best=0 rtime run
  for ((run = 0; run <= repeat; run++)); do
    rtime=$(linux_seconds "$stream" "$3" "$4")
    ((run == 0)) && continue
    best=$(awk -v a="$best" -v b="$rtime" 'BEGIN { print (a == 0 || b < a) ? b : a }')
  done
  awk -v f="$frames" -v t="$best" 'BEGIN { printf "%.1f", f / t }'
}
