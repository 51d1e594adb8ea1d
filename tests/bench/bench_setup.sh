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
