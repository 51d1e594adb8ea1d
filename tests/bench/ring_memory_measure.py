#!/usr/bin/env python3
"""The real multi-device viewer's memory while it plays a ring-model backup of 20 channels of
1920x1080 H.264 in the 5 x 4 grid and a user presses on (not a test): seeks with the position
slider, turns (rewind, back play, fast forward, steps, pause, play) and view changes (one channel
alone and back, the other grids), one every half second at random, for --minutes. The resident
size of the program's process is read every second; printed are the peak, the size after the
first minutes and at the end, and the growth per hour between those two, with the machine's load;
then the resident memory by the size of the mapping it lies in, which names the large buffers.

    ring_memory_measure.py --viewer EXE --driver EXE --wine RUN --salt HEX --streams DIR --work DIR
                           [--minutes N] [--seconds N] [--seed N]
"""

import argparse
import pathlib
import random
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tools_win"))
import pace_measure as rp  # noqa: E402
import viewer_e2e as ve  # noqa: E402
import viewer_screen_e2e as vs  # noqa: E402

CHANNELS = 20
SIZE = (1920, 1080)
DIVISION_BUTTONS = (1014, 1015, 1016, 1023)
TURNS = (ve.IDC_BTN_REW, ve.IDC_BTN_BACKPLAY, ve.IDC_BTN_STEPBACK, ve.IDC_BTN_PAUSE, ve.IDC_BTN_STEP,
         ve.IDC_BTN_PLAY, ve.IDC_BTN_FF)
# Growth is judged after the program has settled: its decoders and buffers grow to the
# largest pictures and records they meet during the first minutes.
SETTLE_MINUTES = 2.0
ACTION_S = 0.5


def process_of(name):
    """The Linux process id of the Wine process that runs the program file `name`: of those whose
    command line names it, the largest (Wine's launcher names it too)."""
    found = []
    for proc in pathlib.Path("/proc").iterdir():
        if not proc.name.isdigit():
            continue
        try:
            cmdline = (proc / "cmdline").read_bytes().replace(b"\0", b" ").decode(errors="replace")
            if name in cmdline and "wine_run" not in cmdline:
                found.append((memory_kib(int(proc.name))[0], int(proc.name)))
        except (OSError, KeyError, ValueError):
            continue
    return max(found)[1] if found else None


def memory_kib(pid):
    """(resident now, resident peak) of the process, in KiB."""
    fields = {}
    for line in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines():
        key, _, value = line.partition(":")
        fields[key] = value.strip()
    return int(fields["VmRSS"].split()[0]), int(fields["VmHWM"].split()[0])


def largest_blocks(pid, most=8):
    """The resident memory of the process by the size of the mapping it lies in, largest total
    first: [(mapping size in bytes, mappings, resident KiB)]. Large allocations get mappings of
    their own, so a size names a kind of buffer (a 1080p picture slot, a frame slot, ...)."""
    groups = {}
    size = None
    for line in pathlib.Path(f"/proc/{pid}/smaps").read_text().splitlines():
        head = line.split()
        if "-" in head[0] and len(head) >= 5:
            start, end = (int(x, 16) for x in head[0].split("-"))
            size = end - start
        elif head[0] == "Rss:" and size is not None:
            count, total = groups.get(size, (0, 0))
            groups[size] = (count + 1, total + int(head[1]))
    ranked = sorted(groups.items(), key=lambda item: -item[1][1])[:most]
    return [(size, count, total) for size, (count, total) in ranked]


def act(viewer, rng, cells_of, length):
    """One press a user might make: a seek, a turn or a view change."""
    kind = rng.random()
    if kind < 0.3:
        viewer.seek(rng.randrange(length))
        if rng.random() < 0.5:
            viewer.press(ve.IDC_BTN_PLAY)
    elif kind < 0.7:
        viewer.press(rng.choice(TURNS))
    elif kind < 0.85:
        cells = cells_of()
        if cells:
            cell = rng.choice(cells)
            viewer.driver.post(cell, ve.WM_LBUTTONDBLCLK, 1, 0x50005)
    else:
        viewer.press(rng.choice(DIVISION_BUTTONS))


def main():
    ap = argparse.ArgumentParser()
    for name in ("--viewer", "--driver", "--wine", "--salt", "--streams", "--work"):
        ap.add_argument(name, required=True)
    ap.add_argument("--minutes", type=float, default=10.0)
    ap.add_argument("--seconds", type=int, default=14, help="length of the backup")
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    work = pathlib.Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    name = f"memory_{CHANNELS}ch_1080p.exe"
    backup = work / name
    rp.write_backup(args, str(backup), CHANNELS, SIZE, pathlib.Path(args.viewer).read_bytes())
    length = backup.stat().st_size
    print("load at start:", rp.load())
    viewer = ve.Viewer(args, [str(backup)])
    rng = random.Random(args.seed)
    try:
        viewer.wait_status("PLAY >")
        viewer.driver.run("move", viewer.main, *rp.LARGE)
        viewer.press(rp.GRID_BUTTONS[CHANNELS])
        pid = ve.wait_for(lambda: process_of(name), "the viewer's process")

        def cells_of():
            _, cells = vs.channel_windows(viewer)
            draws = [c for c in viewer.driver.children(viewer.main) if c[1] == 0 and c[2] == "AfxLayerWnd"]
            if not draws or not cells:
                return []
            draw = max(draws, key=lambda c: ve.area(ve.rect_of(viewer.driver, c[0])))
            return [c[0] for c in viewer.driver.children(draw[0]) if ve.rect_of(viewer.driver, c[0]) in cells]

        start = time.monotonic()
        samples = []  # (minutes, resident KiB)
        peak = 0
        next_sample = start
        while time.monotonic() - start < args.minutes * 60:
            now = time.monotonic()
            if now >= next_sample:
                rss, hwm = memory_kib(pid)
                samples.append(((now - start) / 60, rss))
                peak = max(peak, hwm)
                next_sample += 1.0
            act(viewer, rng, cells_of, length)
            time.sleep(ACTION_S)
        settled = next(((m, r) for m, r in samples if m >= SETTLE_MINUTES), samples[-1])
        end = samples[-1]
        hours = (end[0] - settled[0]) / 60
        growth = (end[1] - settled[1]) / hours / 1024 if hours > 0 else 0.0
        print(f"{CHANNELS} channels of 1080p, {args.minutes:g} minutes of presses (seed {args.seed}): "
              f"peak {peak / 1024:.0f} MiB (aim: under 900); resident {settled[1] / 1024:.0f} MiB after "
              f"{settled[0]:.1f} min, {end[1] / 1024:.0f} MiB at {end[0]:.1f} min: {growth:+.0f} MiB per hour")
        for size, count, total in largest_blocks(pid):
            print(f"  {count:4d} mappings of {size / 1048576:8.2f} MiB: {total / 1024:7.1f} MiB resident")
        print("load at end:", rp.load())
    finally:
        if viewer.process.poll() is None:
            viewer.process.kill()


if __name__ == "__main__":
    sys.exit(main())
