# What the benchmark scripts that play a backup under Wine share: where the
# build and the work files are, and the checks before a run. Sourced after
# they set root.

build=${VIEWER_BUILD_DIR:-$root/build}
win=$build/win
work=$build/bench

# Stops with a usage error unless the benchmark program EXE has been built and
# the script's argument NAME has a VALUE above zero; then makes the work folder.
bench_prepare() {  # EXE NAME VALUE
  [ -f "$1" ] || { echo "no $1: build the Windows tree first (scripts/run_tests.sh)" >&2; exit 1; }
  [[ $3 =~ ^[1-9][0-9]*$ ]] || { echo "$2 must be a positive number" >&2; exit 2; }
  mkdir -p "$work"
}

# With BENCH_CORES=N in the environment, pins this script and everything it
# starts to the first N cores (taskset -c 0-(N-1)), as a machine with N cores.
# Prints the cores the run has, and the machine's load, which other work on
# the machine makes part of every figure.
bench_cores() {
  if [ -n "${BENCH_CORES:-}" ]; then
    [[ $BENCH_CORES =~ ^[1-9][0-9]*$ ]] && ((BENCH_CORES <= $(nproc --all))) ||
      { echo "BENCH_CORES must be a number of cores from 1 to $(nproc --all)" >&2; exit 2; }
    taskset -pc "0-$((BENCH_CORES - 1))" $$ >/dev/null
  fi
  echo "cores: $(taskset -pc $$ | sed 's/.*: //') ($(nproc) of $(nproc --all)); load at start: $(cat /proc/loadavg)"
}

# "STREAM MS": the CPU milliseconds per picture of the Linux ffmpeg decoding
# STREAM on one thread (user and system time over the pictures it decoded).
linux_decode_one() {  # STREAM
  ffmpeg -hide_banner -nostdin -benchmark -threads 1 -i "$1" -f null - 2>&1 | tr '\r' '\n' | awk -v stream="$1" '
    /^frame=/ { line = $0; sub(/^frame= */, "", line); split(line, f, " "); frames = f[1] }
    /^bench: utime=/ { user = $2; kernel = $3; sub(/utime=/, "", user); sub(/stime=/, "", kernel)
                       cpu = user + kernel }
    END { if (frames > 0 && cpu > 0) printf "%s %.3f\n", stream, 1000 * cpu / frames; else exit 1 }'
}
export -f linux_decode_one

# Each stream on a thread of its own, as many at once as the run has cores.
linux_decode() {  # STREAM...
  printf '%s\n' "$@" | xargs -P "$(nproc)" -I{} bash -c 'linux_decode_one "$1"' sh {}
}
