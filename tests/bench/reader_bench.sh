#!/usr/bin/env bash
# Reading benchmark of a backup reader (not a test): the multi-device viewer's
# by default, the high-definition viewer's with --hd. Builds a backup of about
# SIZE_MB megabytes (default 1000) from a fixture (the main plain one; with
# --hd the four-channel one of 1920x1080, 1280x720, two 640x360 streams and
# A-law sound); for the multi-device viewer's reader a second one of the same
# size as a high-rate 1080p recording leaves it: key pictures of 1.05 to 1.9
# MiB, larger than the reader's 1 MiB window, every 15th record, and pictures
# of 20 to 60 KB between them. Then, for each file, ROUNDS times (default 3),
# cat reads it and the reader's benchmark program reads it under Wine forward
# and backward, taking turns on the same file in the page cache. Prints each
# round, what each direction cost the file (window fills, bytes read) and the
# best rate of each beside cat's best, as ratios, one pair of lines a file,
# and the machine load at start and end. Needs the Windows build
# (scripts/run_tests.sh makes it).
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

echo "load at start: $(cat /proc/loadavg)"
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
files=("$big")
if [ "$reader" = main ]; then
  large=$work/main_1080p_large_keys_reader_bench.rmv
  files+=("$large")
  # A plain backup of one 1080p channel in 32-byte-unit records; payload bytes
  # all have their top bit set, so none reads as a record's magic.
  python3 - "$root" "$large" "$size_mb" <<'EOF'
import os
import random
import struct
import sys

sys.path.insert(0, os.path.join(sys.argv[1], "tools", "fixtures"))
import backup_writer as bw  # noqa: E402

out, size_mb = sys.argv[2], int(sys.argv[3])
header = bw.Header(version=2, model_name="L4", channel_names=["CH1"], channel_mask=1)
rng = random.Random(1080)
noise = bytes(b | 0x80 for b in rng.randbytes(4 << 20))
target = size_mb * 1000 * 1000
with open(out + ".part", "wb") as f:
    f.write(header.to_bytes(header.size))
    written, n, time = header.size, 0, 1700000000
    while written < target:
        key = n % 15 == 0
        length = rng.randrange(1100000, 0xFFFF * 32 - 64) if key else rng.randrange(20000, 60000)
        units = (length + 31) // 32
        record = bytearray(32)
        record[0:4] = b"NDA`"
        struct.pack_into("<I", record, 4, time + n // 30)
        record[8] = (1 if key else 2) << 4
        record[9] = 30
        struct.pack_into("<H", record, 12, units)
        struct.pack_into("<I", record, 16, length)
        start = rng.randrange(0, len(noise) - units * 32)
        f.write(record)
        f.write(noise[start:start + units * 32])
        written += 32 + units * 32
        n += 1
os.replace(out + ".part", out)
EOF
fi

# Seconds of one cat over the file, from the clock around it.
time_cat() {
  local t0 t1
  t0=$(date +%s.%N)
  cat "$1" >/dev/null
  t1=$(date +%s.%N)
  awk -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.6f", t1 - t0 }'
}

summary=()
for file in "${files[@]}"; do
  bytes=$(stat -c %s "$file")
  echo "== $(basename "$file"): cat and $(basename "$bench") (Wine), $rounds rounds"
  cat "$file" >/dev/null  # the warm-up read: every measurement starts from the page cache

  best_cat=0 best_fwd=0 best_bwd=0
  for round in $(seq 1 "$rounds"); do
    cat_seconds=$(time_cat "$file")
    # Wine sees the root of the host's file system as drive Z:.
    result=$("$win/wine_run.sh" "$bench" "Z:${file//\//\\}" | tr -d '\r')
    cat_rate=$(awk -v b="$bytes" -v t="$cat_seconds" 'BEGIN { printf "%.1f", b / t / 1e6 }')
    fwd=$(awk '$1 == "forward" { print $5 }' <<<"$result")
    bwd=$(awk '$1 == "backward" { print $5 }' <<<"$result")
    [ -n "$fwd" ] && [ -n "$bwd" ] || { echo "$(basename "$bench"): $result" >&2; exit 1; }
    echo "round $round: cat $cat_rate MB/s, reader forward $fwd MB/s, backward $bwd MB/s"
    best_cat=$(awk -v a="$best_cat" -v b="$cat_rate" 'BEGIN { print (b > a) ? b : a }')
    best_fwd=$(awk -v a="$best_fwd" -v b="$fwd" 'BEGIN { print (b > a) ? b : a }')
    best_bwd=$(awk -v a="$best_bwd" -v b="$bwd" 'BEGIN { print (b > a) ? b : a }')
  done
  echo "$result"
  rm -f "$file"
  name=$(basename "$file" .rmv)
  name=${name%_reader_bench}
  # What each direction cost the file, when the reader tells (window fills, bytes read).
  cost() {
    awk -v d="$1" -v b="$bytes" '$1 == "cost" && $2 == d { printf "%d fills, %.2fx the file", $3, $4 / b }' <<<"$result"
  }
  summary+=("$(awk -v n="$name" -v cat="$best_cat" -v fwd="$best_fwd" -v bwd="$best_bwd" \
    -v cf="$(cost forward)" -v cb="$(cost backward)" 'BEGIN {
    printf "%-32s %8.1f %8.1f %9.3g× %-28s %8.1f %9.3g× %s", n, cat, fwd, fwd / cat, cf, bwd, bwd / cat, cb
  }')")
done

echo "== summary (best of $rounds rounds; MB/s, and each direction's rate of cat's)"
printf '%-32s %8s %8s %10s %-28s %8s %10s %s\n' "file" "cat" "forward" "of cat" "forward cost" "backward" \
  "of cat" "backward cost"
printf '%s\n' "${summary[@]}"
echo "load at end: $(cat /proc/loadavg)"
