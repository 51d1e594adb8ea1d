#!/usr/bin/env python3
"""Write the seed corpus of fuzz_backup_format from the fixture writer's backups.

Usage:
    python3 tests/fuzz/make_seeds.py --corpus DIR --fixtures DIR --salt HEX16 [--streams DIR]

Runs tools/fixtures/make_fixtures.py into --fixtures, then writes one seed per backup into
--corpus in the form the fuzzer reads: 0x00 and the first 64 KiB of a plain backup, or 0x01 and
the 64 KiB from 0x200000 of a self-playing one (the fuzzer supplies the "MZ" and the zeros in
front of that itself). Seeds are named seed_NAME and rewritten on every run; other files in the
corpus folder (what the fuzzer found before) stay.
"""

import argparse
import json
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SEED_SIZE = 64 * 1024
EXE_DATA_SEARCH_START = 0x200000
PLAIN_SELECTOR = b"\x00"
SELF_PLAYING_SELECTOR = b"\x01"


def seed_of(path, form):
    """The seed bytes of one backup; `form` is the manifest's "exe" or "plain"."""
    with open(path, "rb") as f:
        if form == "exe":
            f.seek(EXE_DATA_SEARCH_START)
            return SELF_PLAYING_SELECTOR + f.read(SEED_SIZE)
        return PLAIN_SELECTOR + f.read(SEED_SIZE)


def write_seeds(fixtures, corpus):
    """Writes a seed for every manifest in `fixtures`; returns how many."""
    os.makedirs(corpus, exist_ok=True)
    count = 0
    for name in sorted(os.listdir(fixtures)):
        if not name.endswith(".json"):
            continue
        with open(os.path.join(fixtures, name)) as f:
            manifest = json.load(f)
        seed = seed_of(os.path.join(fixtures, manifest["file"]), manifest["form"])
        target = os.path.join(corpus, "seed_" + os.path.splitext(name)[0])
        with open(target + ".part", "wb") as f:
            f.write(seed)
        os.replace(target + ".part", target)
        count += 1
    return count


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--corpus", required=True, help="corpus folder the seeds go into")
    ap.add_argument("--fixtures", required=True, help="folder the fixture writer writes into")
    ap.add_argument("--salt", required=True, help="password salt, 16 hex digits")
    ap.add_argument("--streams", help="cache folder of the elementary streams")
    args = ap.parse_args(argv)

    command = [sys.executable, os.path.join(ROOT, "tools", "fixtures", "make_fixtures.py"),
               "--out", args.fixtures, "--salt", args.salt]
    if args.streams:
        command += ["--streams", args.streams]
    subprocess.run(command, check=True)
    count = write_seeds(args.fixtures, args.corpus)
    if count == 0:
        raise SystemExit("the fixture writer wrote no backups into %s" % args.fixtures)
    print("%d seeds in %s" % (count, args.corpus))


if __name__ == "__main__":
    main()
