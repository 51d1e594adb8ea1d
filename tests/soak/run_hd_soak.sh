#!/usr/bin/env bash
# TessalyHD outside the test run, on a display, a sound sink and a Wine prefix
# of its own (a test run may use the build's at the same time):
#
#   tests/soak/run_hd_soak.sh [--minutes N] [--every S] [--backup-seconds N]
#       16 channels played on repeat, figures every S seconds (hd_soak.py)
#   tests/soak/run_hd_soak.sh --stress SEED... [--actions N]
#       the end-to-end stress run once per seed (hd_viewer_e2e.py stress);
#       prints one line per seed and ends non-zero when any failed
#
# Needs a finished build (scripts/run_tests.sh builds one).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/soak_env.sh"
# The soak and the stress runs each have their own prefix and display, so
# that both can run at once without finding each other's window.
soak=$win/hd_soak
[ "${1:-}" = --stress ] && soak=$win/hd_stress
soak_environment "$soak" 491 viewer_hd_soak

common=(--viewer "$win/tessaly_hd/TessalyHD.exe" --driver "$win/tests/window_driver.exe"
        --wine "$wine_run" --salt "$salt" --streams "$win/streams" --documents "$soak/wine/home")

if [ "${1:-}" = --stress ]; then
  shift
  seeds=()
  actions=300
  while [ $# -gt 0 ]; do
    case $1 in
      --actions) actions=$2; shift 2 ;;
      *) seeds+=("$1"); shift ;;
    esac
  done
  failed=0
  for seed in "${seeds[@]}"; do
    started=$(date +%s)
    if python3 "$root/tests/tools_win/hd_viewer_e2e.py" stress "${common[@]}" --work "$soak/stress" \
        --display "$VIEWER_TEST_DISPLAY" --seed "$seed" --actions "$actions" >"$soak/stress_$seed.log" 2>&1; then
      echo "seed $seed: $actions actions passed in $(( $(date +%s) - started )) s"
    else
      echo "seed $seed: FAILED after $(( $(date +%s) - started )) s: $(grep -E 'Error|assert' "$soak/stress_$seed.log" | tail -1)"
      failed=1
    fi
  done
  exit $failed
fi

python3 "$root/tests/soak/hd_soak.py" "$@" "${common[@]}" --work "$soak/work"
