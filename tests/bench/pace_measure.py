#!/usr/bin/env python3
"""The real multi-device viewer playing backups at 25 fps in a grid on a large window (not a
test), in either play model:
  ring: 16 and 20 channels of 1920x1080 H.264 (device type 22) in the 4 x 4 and 5 x 4 grids,
    and 4 channels of 704x576 (device type 5) in the 2 x 2 grid;
  channel: the per-channel model (device type 20) on the same channels and pictures.
The recorder time the window shows, read from its start mark, against wall time while it plays
at normal speed: real time is a ratio of 1.00; below it the user watches the backup slowly. The
recorder time counts whole seconds, so a ratio is good to about one second in the time measured.
Beside it, the viewer process's CPU time over the same window per picture the recorder time
covers (25 a second on every channel). Prints the figures with the machine's load.

    pace_measure.py --viewer EXE --driver EXE --wine RUN --salt HEX --streams DIR --work DIR
                    [--model ring|channel] [--seconds N] [--channels N ...]
"""

import argparse
import os
import pathlib
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools" / "fixtures"))
sys.path.insert(0, str(ROOT / "tests" / "tools_win"))
import backup_writer as bw  # noqa: E402
import make_fixtures as mf  # noqa: E402
import viewer_e2e as ve  # noqa: E402

LARGE = (0, 0, 1600, 1200)
# The division buttons of the 2 x 2, 4 x 4 and 5 x 4 grids.
GRID_BUTTONS = {4: 1014, 16: 1016, 20: 1023}
# (channels, picture size, label) of each backup measured.
CASES = ((16, (1920, 1080), "1080p"), (20, (1920, 1080), "1080p"), (4, (704, 576), "704x576"))
# Wall time left to the start before the clock starts, and at the end of the backup.
SETTLE_S = 2.0
MARGIN_S = 2.0
RECORDED_RATE = 25
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def load():
    return pathlib.Path("/proc/loadavg").read_text().strip()


def cpu_seconds(pid):
    """User and system time of a process, all its threads, from /proc."""
    fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def program_pid(root_pid, name):
    """The process started from root_pid (itself or a descendant) that runs the program name."""
    children = {}
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            parent = int((entry / "stat").read_text().rsplit(")", 1)[1].split()[1])
        except (ValueError, OSError):
            continue
        children.setdefault(parent, []).append(int(entry.name))
    todo = [root_pid]
    while todo:
        pid = todo.pop()
        try:
            if name.lower() in pathlib.Path(f"/proc/{pid}/cmdline").read_bytes().decode(errors="replace").lower():
                return pid
        except OSError:
            pass
        todo += children.get(pid, [])
    raise AssertionError(f"no process runs {name}")


def write_backup(args, path, channels, size, program, model="ring"):
    ctx = mf.Context(os.path.dirname(path), bytes.fromhex(args.salt), args.streams, program)
    names = ["CH%d" % (c + 1) for c in range(channels)]
    mask = (1 << channels) - 1
    if model == "channel":
        header = bw.Header(version=2, model_name="S4", channel_names=names, channel_mask=mask)
        backup = bw.Backup(header, form="exe", device_type=20, program=program)
    # Type 22, which keeps 1080p pictures, by its device code; type 5 by its model name.
    elif size == (1920, 1080):
        header = bw.Header(version=2, device_code=23000, channel_names=names, channel_mask=mask)
        backup = bw.Backup(header, form="exe", device_type=22, program=program)
    else:
        header = bw.Header(version=2, model_name="L4", channel_names=names, channel_mask=mask)
        backup = bw.Backup(header, form="exe", device_type=5, program=program)
    mf.write_av(ctx, backup, b"NDAv", range(channels), audio="ima1", sizes={c: size for c in range(channels)},
                seconds=args.seconds)
    backup.build(path, mf.expect())


def measure(args, channels, size, label):
    work = pathlib.Path(args.work)
    backup = str(work / f"{args.model}_{channels}ch_{label}.exe")
    write_backup(args, backup, channels, size, pathlib.Path(args.viewer).read_bytes(), args.model)
    viewer = ve.Viewer(args, [backup])
    try:
        viewer.wait_status("PLAY >")
        viewer.driver.run("move", viewer.main, *LARGE)
        viewer.press(GRID_BUTTONS[channels])
        time.sleep(SETTLE_S)
        # The recorder time moves in whole seconds: the clock runs from one change of it to another.
        first = viewer.start_mark_seconds()
        while viewer.start_mark_seconds() == first:
            time.sleep(0.02)
        pid = program_pid(viewer.process.pid, os.path.basename(backup))
        start, base, cpu_start = time.monotonic(), viewer.start_mark_seconds(), cpu_seconds(pid)
        last = (start, base, cpu_start)
        while time.monotonic() - start < args.seconds - SETTLE_S - MARGIN_S - 2:
            shown = viewer.start_mark_seconds()
            if shown is not None and shown != last[1]:
                last = (time.monotonic(), shown, cpu_seconds(pid))
            time.sleep(0.02)
        wall, recorder, cpu = last[0] - start, last[1] - base, last[2] - cpu_start
        pictures = recorder * channels * RECORDED_RATE
        print(f"{args.model} model, {channels} channels of {label}: recorder {recorder:+d} s in {wall:5.2f} s of "
              f"wall time, ratio {recorder / wall if wall > 0 else 0.0:.2f}, "
              f"{1000 * cpu / pictures if pictures > 0 else 0.0:.2f} ms CPU a picture")
    finally:
        if viewer.process.poll() is None:
            viewer.process.kill()


def main():
    ap = argparse.ArgumentParser()
    for name in ("--viewer", "--driver", "--wine", "--salt", "--streams", "--work"):
        ap.add_argument(name, required=True)
    ap.add_argument("--model", choices=("ring", "channel"), default="ring")
    ap.add_argument("--seconds", type=int, default=14)
    ap.add_argument("--channels", type=int, nargs="+", choices=[c[0] for c in CASES],
                    help="only the backups of these numbers of channels")
    args = ap.parse_args()
    pathlib.Path(args.work).mkdir(parents=True, exist_ok=True)
    print("load at start:", load())
    for channels, size, label in CASES:
        if args.channels is None or channels in args.channels:
            measure(args, channels, size, label)
    print("load at end:", load())


if __name__ == "__main__":
    sys.exit(main())
