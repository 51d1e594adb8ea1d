#!/usr/bin/env bash
# Reading benchmark of the multi-device viewer's reader (not a test). Builds a
# backup of about SIZE_MB megabytes (default 1000) from the main plain fixture,
# times cat over it, runs bench_reader under Wine forward and backward, and
# prints the reader's MB/s beside cat's. Both read from the page cache.
# Needs the Windows build (scripts/run_tests.sh makes it).
#
# Usage: tests/bench/reader_bench.sh [SIZE_MB]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${VIEWER_BUILD_DIR:-$root/build}
win=$build/win
work=$build/bench
size_mb=${1:-1000}
bench=$win/tests/bench_reader.exe

[ -f "$bench" ] || { echo "no $bench: build the Windows tree first (scripts/run_tests.sh)" >&2; exit 1; }
salt=$(sed -n 's/^PASSWORD_SALT_HEX:INTERNAL=//p' "$win/CMakeCache.txt")
[ -n "$salt" ] || { echo "no PASSWORD_SALT_HEX in $win/CMakeCache.txt" >&2; exit 1; }

echo "== backup of about $size_mb MB"
mkdir -p "$work"
python3 "$root/tools/fixtures/make_fixtures.py" --out "$work/fixture" --salt "$salt" \
  --streams "$win/streams" --only main_plain >/dev/null
big=$work/reader_bench.rmv
# The fixture's header, then its record region over and over: whole repeats
# only, so the file ends on a record boundary like a real backup.
python3 - "$work/fixture/main_plain.json" "$big" "$size_mb" <<'EOF'
import json
import os
import sys

manifest_path, out, size_mb = sys.argv[1], sys.argv[2], int(sys.argv[3])
with open(manifest_path) as f:
    manifest = json.load(f)
with open(os.path.join(os.path.dirname(manifest_path), manifest["file"]), "rb") as f:
    data = f.read()
start, end = manifest["header"]["data_start"], manifest["data_end"]
head, records = data[:start], data[start:end]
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

echo "== cat (page cache)"
cat "$big" >/dev/null  # the warm-up read: both measurements start from the page cache
t0=$(date +%s.%N)
cat "$big" >/dev/null
t1=$(date +%s.%N)
cat_rate=$(awk -v b="$bytes" -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.1f", b / (t1 - t0) / 1e6 }')

echo "== bench_reader (Wine)"
# Wine sees the root of the host's file system as drive Z:.
result=$("$win/wine_run.sh" "$bench" "Z:${big//\//\\}" | tr -d '\r')
echo "$result"
forward=$(awk '$1 == "forward" { print $5 }' <<<"$result")
backward=$(awk '$1 == "backward" { print $5 }' <<<"$result")

echo "== summary ($bytes bytes)"
awk -v cat="$cat_rate" -v fwd="$forward" -v bwd="$backward" 'BEGIN {
  printf "%-18s %10s %10s\n", "", "MB/s", "of cat"
  printf "%-18s %10.1f %10s\n", "cat", cat, "1.00"
  printf "%-18s %10.1f %10.2f\n", "reader forward", fwd, fwd / cat
  printf "%-18s %10.1f %10.2f\n", "reader backward", bwd, bwd / cat
}'
