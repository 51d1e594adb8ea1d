#!/usr/bin/env python3
"""Write the seed corpora of fuzz_backup_format and fuzz_hd_reader from the fixture writer's backups.

Usage:
    python3 tests/fuzz/make_seeds.py --corpus DIR --fixtures DIR --salt HEX16 [--streams DIR]

Runs tools/fixtures/make_fixtures.py into --fixtures, then writes one seed per backup into
--corpus in the form the fuzzer reads: 0x00 and the first 64 KiB of a plain backup, or 0x01 and
the 64 KiB from 0x200000 of a self-playing one (the fuzzer supplies the "MZ" and the zeros in
front of that itself). With --hd-corpus, the high-definition backups (hd_*) also go into that
folder as fuzz_hd_reader reads them: the same selector and bytes behind its other control bytes (no
failing read or allocation, and a walk of every kind). Seeds are named seed_NAME and rewritten on
every run; other files in the corpus folders (what the fuzzers found before) stay.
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
# fuzz_hd_reader's control bytes after the selector: no failing read (2 bytes), no failing
# allocation, then its eight steps: forward, backward, key-frame seeks forward from 10/31 and
# backward from 20/31 of the file, the key-time search, a move to 15/31, forward, backward.
HD_READER_CONTROL = bytes([0, 0, 0, 0, 1, 2 | 10 << 3, 3 | 20 << 3, 4, 5 | 15 << 3, 0, 1])


def seed_of(path, form):
    """The seed bytes of one backup; `form` is the manifest's "exe" or "plain"."""
    with open(path, "rb") as f:
        if form == "exe":
            f.seek(EXE_DATA_SEARCH_START)
            return SELF_PLAYING_SELECTOR + f.read(SEED_SIZE)
        return PLAIN_SELECTOR + f.read(SEED_SIZE)


def write_seeds(fixtures, corpus, hd_corpus=None):
    """Writes a seed for every manifest in `fixtures`; returns how many."""
    os.makedirs(corpus, exist_ok=True)
    if hd_corpus:
        os.makedirs(hd_corpus, exist_ok=True)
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
        if hd_corpus and name.startswith("hd_"):
            target = os.path.join(hd_corpus, "seed_" + os.path.splitext(name)[0])
            with open(target + ".part", "wb") as f:
                f.write(seed[:1] + HD_READER_CONTROL + seed[1:])
            os.replace(target + ".part", target)
    return count


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--corpus", required=True, help="corpus folder the seeds go into")
    ap.add_argument("--fixtures", required=True, help="folder the fixture writer writes into")
    ap.add_argument("--salt", required=True, help="password salt, 16 hex digits")
    ap.add_argument("--streams", help="cache folder of the elementary streams")
    ap.add_argument("--hd-corpus", help="corpus folder of the high-definition reader's fuzzer")
    args = ap.parse_args(argv)

    command = [sys.executable, os.path.join(ROOT, "tools", "fixtures", "make_fixtures.py"),
               "--out", args.fixtures, "--salt", args.salt]
    if args.streams:
        command += ["--streams", args.streams]
    subprocess.run(command, check=True)
    count = write_seeds(args.fixtures, args.corpus, args.hd_corpus)
    if count == 0:
        raise SystemExit("the fixture writer wrote no backups into %s" % args.fixtures)
    print("%d seeds in %s" % (count, args.corpus))


if __name__ == "__main__":
    main()
