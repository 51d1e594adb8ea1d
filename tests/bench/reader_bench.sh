#!/usr/bin/env bash
# Reading benchmark of a backup reader (not a test): the multi-device viewer's
# by default, the high-definition viewer's with --hd. Builds a backup of about
# SIZE_MB megabytes (default 1000) from a fixture (the main plain one; with
# --hd the four-channel one of 1920x1080, 1280x720, two 640x360 streams and
# A-law sound); then, ROUNDS times (default 3), cat reads it and the reader's
# benchmark program reads it under Wine forward and backward, taking turns on
# the same file in the page cache. Prints each round and the best rate of each
# beside cat's best, as ratios. Needs the Windows build (scripts/run_tests.sh
# makes it).
#
# Usage: tests/bench/reader_bench.sh [--hd] [SIZE_MB] [ROUNDS]
set -euo pipefail

reader=main
if [ "${1:-}" = "--hd" ]; then
  reader=hd
  shift
fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${VIEWER_BUILD_DIR:-$root/build}
win=$build/win
work=$build/bench
size_mb=${1:-1000}
rounds=${2:-3}
if [ "$reader" = hd ]; then
  bench=$win/tests/bench_hd_reader.exe fixture=hd_plain
else
  bench=$win/tests/bench_reader.exe fixture=main_plain
fi

[ -f "$bench" ] || { echo "no $bench: build the Windows tree first (scripts/run_tests.sh)" >&2; exit 1; }
salt=$(sed -n 's/^PASSWORD_SALT_HEX:INTERNAL=//p' "$win/CMakeCache.txt")
[ -n "$salt" ] || { echo "no PASSWORD_SALT_HEX in $win/CMakeCache.txt" >&2; exit 1; }

# The headless prefix's Wine server, started by the reads below, is stopped on the way out.
source "$root/scripts/private_services.sh"
stop_services_on_exit "$win" "0"

echo "== backup of about $size_mb MB"
mkdir -p "$work"
python3 "$root/tools/fixtures/make_fixtures.py" --out "$work/fixture" --salt "$salt" \
  --streams "$win/streams" --only "$fixture" >/dev/null
big=$work/${fixture}_reader_bench.rmv
# The fixture's header, then its record region over and over: whole repeats
# only, so the file ends on a record boundary like a real backup. In the
# high-definition viewer's records each repeat's first record names the last
# one of the repeat before as its previous record, as a recorder's continuous
# stream would.
python3 - "$work/fixture/$fixture.json" "$big" "$size_mb" "$reader" <<'EOF'
import json
import os
import struct
import sys

manifest_path, out, size_mb, reader = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
with open(manifest_path) as f:
    manifest = json.load(f)
with open(os.path.join(os.path.dirname(manifest_path), manifest["file"]), "rb") as f:
    data = f.read()
start, end = manifest["header"]["data_start"], manifest["data_end"]
head, records = data[:start], bytearray(data[start:end])
if reader == "hd":
    last = max(manifest["records"], key=lambda r: r["offset"])
    struct.pack_into("<H", records, 10, last["padded_length"] // 64)
target = size_mb * 1000 * 1000
with open(out + ".part", "wb") as f:
    f.write(head)
    written = len(head)
    while written < target:
        f.write(records)
        written += len(records)
os.replace(out + ".part", out)
EOF
bytes=$(stat -c %s "$big")

echo "== cat and $(basename "$bench") (Wine), $rounds rounds"
cat "$big" >/dev/null  # the warm-up read: every measurement starts from the page cache

# Seconds of one cat over the file, from the clock around it.
time_cat() {
  local t0 t1
  t0=$(date +%s.%N)
  cat "$big" >/dev/null
  t1=$(date +%s.%N)
  awk -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.6f", t1 - t0 }'
}

best_cat=0 best_fwd=0 best_bwd=0
for round in $(seq 1 "$rounds"); do
  cat_seconds=$(time_cat)
  # Wine sees the root of the host's file system as drive Z:.
  result=$("$win/wine_run.sh" "$bench" "Z:${big//\//\\}" | tr -d '\r')
  cat_rate=$(awk -v b="$bytes" -v t="$cat_seconds" 'BEGIN { printf "%.1f", b / t / 1e6 }')
  fwd=$(awk '$1 == "forward" { print $5 }' <<<"$result")
  bwd=$(awk '$1 == "backward" { print $5 }' <<<"$result")
  echo "round $round: cat $cat_rate MB/s, reader forward $fwd MB/s, backward $bwd MB/s"
  best_cat=$(awk -v a="$best_cat" -v b="$cat_rate" 'BEGIN { print (b > a) ? b : a }')
  best_fwd=$(awk -v a="$best_fwd" -v b="$fwd" 'BEGIN { print (b > a) ? b : a }')
  best_bwd=$(awk -v a="$best_bwd" -v b="$bwd" 'BEGIN { print (b > a) ? b : a }')
done
echo "$result"
rm -f "$big"

echo "== summary ($bytes bytes, best of $rounds rounds)"
awk -v cat="$best_cat" -v fwd="$best_fwd" -v bwd="$best_bwd" 'BEGIN {
  printf "%-18s %10s %10s\n", "", "MB/s", "of cat"
  printf "%-18s %10.1f %10s\n", "cat", cat, "1"
  printf "%-18s %10.1f %9.3g×\n", "reader forward", fwd, fwd / cat
  printf "%-18s %10.1f %9.3g×\n", "reader backward", bwd, bwd / cat
}'
