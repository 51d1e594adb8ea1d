# Sourced: functions that start a private Xvfb and a PulseAudio null sink for
# Wine programs. Each appends its process id to the caller's `pids` array, so
# the caller's clean-up stops exactly what was started.

pids=()

# stop_services_on_exit <build folder> <display kinds, e.g. "0 1 1:1">: at
# exit, stops the Wine servers of the build's prefixes of those kinds (0:
# headless, 1: the test display's, 1:N: test display N's, see
# test_display_slot.sh) and every process started here.
stop_services_on_exit() {
  _services_build=$1
  _services_kinds=$2
  trap _stop_services EXIT
}

_stop_services() {
  local root kind
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  for kind in $_services_kinds; do
    ( VIEWER_NEEDS_DISPLAY=${kind%%:*} && VIEWER_DISPLAY_SLOT=$([[ $kind == *:* ]] && echo "${kind#*:}" || echo 0) &&
      source "$root/scripts/wine_env.sh" "$_services_build" && wineserver -k ) 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}

# start_xvfb <runtime folder> <first display number> <size, e.g. 1600x1200>
# [variable]: exports VIEWER_TEST_DISPLAY (or the variable named) once our own
# server accepts connections. Several
# runs may share the machine: a number another server holds makes ours quit at
# once while the other's socket exists, so a display counts as ours only while
# our server still runs, and a number that is taken is tried again with another.
start_xvfb() {
  local runtime=$1 variable=${4:-VIEWER_TEST_DISPLAY} display_num pid
  for _ in $(seq 20); do
    display_num=$(( $2 + RANDOM % 400 ))
    if [ -e "/tmp/.X$display_num-lock" ] || [ -e "/tmp/.X11-unix/X$display_num" ]; then
      continue
    fi
    Xvfb ":$display_num" -screen 0 "${3}x24" -nolisten tcp >"$runtime/xvfb$display_num.log" 2>&1 &
    pid=$!
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      if [ -S "/tmp/.X11-unix/X$display_num" ]; then
        pids+=("$pid")
        export "$variable=:$display_num"
        return 0
      fi
      sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
  done
  echo "start_xvfb: no free display found" >&2
  return 1
}

# start_pulse <runtime folder> <sink name>: exports PULSE_SERVER. The socket
# gets a path of its own: PulseAudio's runtime folder would take the default.
start_pulse() {
  local runtime=$1
  XDG_RUNTIME_DIR=$runtime pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    -L "module-native-protocol-unix socket=$runtime/native auth-anonymous=1" -L "module-null-sink sink_name=$2" \
    >"$runtime/pulse.log" 2>&1 &
  pids+=($!)
  export PULSE_SERVER=unix:$runtime/native
}
