#!/usr/bin/env python3
"""Measurements of the real viewer on a display (not a test): how long the main window takes
to answer each view change (each division button, one channel alone and the grid again,
maximise and restore) while paused and while playing, in a large window, on a quiet machine
and again beside BUSY processes that spin (8 unless told, 0 for none), every change printed;
and the pace after going back from one channel alone to the grid while playing (recorder time
shown, from the start mark's text, against wall time). Prints figures with the machine's load.

    view_pace_measure.py --viewer EXE --driver EXE --wine RUN --salt HEX --streams DIR --work DIR
                         [--busy N]
"""

import argparse
import contextlib
import pathlib
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tools_win"))
import viewer_e2e as ve  # noqa: E402
import viewer_screen_e2e as vs  # noqa: E402

WM_COMMAND = 0x0111
DIVISION_BUTTONS = (1014, 1015, 1016, 1023)
LARGE = (0, 0, 1600, 1200)
TARGET_MS = 300.0
# A double click in the top strip maximises the main window, the next restores it.
TOP_STRIP_POINT = 0x00050064


def load():
    return pathlib.Path("/proc/loadavg").read_text().strip()


def timesend(viewer, hwnd, message, wparam, lparam):
    rc, out = viewer.driver.run("timesend", hwnd, message, wparam, lparam)
    return float(out.strip()) if rc == 0 and out.strip() else None


def view_changes(viewer, first_channel, what):
    """Every change once in turn, three rounds; each answer printed, then the slowest of each kind."""
    times = {}

    def change(name, hwnd, message, wparam, lparam):
        ms = timesend(viewer, hwnd, message, wparam, lparam)
        times.setdefault(name, []).append(ms)
        shown = "no answer" if ms is None else f"{ms:7.1f} ms" + ("  OVER" if ms > TARGET_MS else "")
        # Other people's work on a shared machine shows in the load beside each figure.
        print(f"{what}: {name:18s} {shown}   load {load()}")
    for _ in range(3):
        for button in DIVISION_BUTTONS:
            change(f"division {button}", viewer.main, WM_COMMAND, button, 0)
        change("grid -> alone", first_channel, vs.WM_LBUTTONDBLCLK, 1, 0x50005)
        change("alone -> grid", first_channel, vs.WM_LBUTTONDBLCLK, 1, 0x50005)
        change("maximise", viewer.main, vs.WM_LBUTTONDBLCLK, 1, TOP_STRIP_POINT)
        change("restore", viewer.main, vs.WM_LBUTTONDBLCLK, 1, TOP_STRIP_POINT)
        # The restore leaves the window where the move put it, not at its start-up place.
        viewer.driver.run("move", viewer.main, *LARGE)
    for name, values in times.items():
        values = [v for v in values if v is not None]
        print(f"{what}: {name:18s} slowest {max(values):7.1f} ms ({max(values) / TARGET_MS:.2f} of "
              f"{TARGET_MS:.0f} ms), median {sorted(values)[len(values) // 2]:7.1f} ms   load {load()}")


@contextlib.contextmanager
def busy_processes(count):
    """count processes that spin, ended by their ids afterwards."""
    with vs.busy_processes(count):
        time.sleep(2.0)  # the load average follows
        yield


def shown_seconds(viewer):
    return viewer.start_mark_seconds()


def pace_after_grid(viewer, first_channel):
    """Alone -> grid while playing; the recorder time against wall time each 0.25 s for 4 s."""
    viewer.driver.post(first_channel, vs.WM_LBUTTONDBLCLK, 1, 0x50005)
    time.sleep(1.5)
    samples = []
    viewer.driver.post(first_channel, vs.WM_LBUTTONDBLCLK, 1, 0x50005)
    start = time.time()
    while time.time() - start < 4.0:
        shown = shown_seconds(viewer)
        samples.append((time.time() - start, shown))
        time.sleep(0.2)
    return samples


def main():
    ap = argparse.ArgumentParser()
    for name in ("--viewer", "--driver", "--wine", "--salt", "--streams", "--work"):
        ap.add_argument(name, required=True)
    ap.add_argument("--busy", type=int, default=8)
    args = ap.parse_args()
    work = pathlib.Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    backup = str(work / "measure.exe")
    ve.write_backup(args, backup, 40, pathlib.Path(args.viewer).read_bytes())
    print("load at start:", load())
    viewer = ve.Viewer(args, [backup])
    try:
        viewer.enter_password(ve.PASSWORD)
        viewer.wait_status("PLAY >")
        viewer.driver.run("move", viewer.main, *LARGE)
        time.sleep(1.0)
        _, cells = vs.channel_windows(viewer)
        draw = max((c for c in viewer.driver.children(viewer.main) if c[1] == 0 and c[2] == "AfxLayerWnd"),
                   key=lambda c: ve.area(ve.rect_of(viewer.driver, c[0])))
        first = next(c[0] for c in viewer.driver.children(draw[0]) if ve.rect_of(viewer.driver, c[0]) == cells[0])
        print("video area cells:", cells[:2])
        view_changes(viewer, first, "playing, quiet")
        if args.busy:
            with busy_processes(args.busy):
                print("load beside busy processes:", load())
                view_changes(viewer, first, f"playing, {args.busy} busy")
        # The pace is measured from the backup's start: once it has played to
        # its end (where it pauses; the view changes may outlast it), Play
        # starts it again from its start.
        viewer.wait_status("PAUSE")
        viewer.press(ve.IDC_BTN_PLAY)
        viewer.wait_status("PLAY >")
        time.sleep(2.0)
        samples = pace_after_grid(viewer, first)
        print("status after the pace:", viewer.status())
        base_t, base_s = next((t, s) for t, s in samples if s is not None)
        for t, s in samples:
            if s is not None:
                print(f"pace after alone -> grid: wall {t:5.2f} s, recorder {s - base_s:+3d} s")
        viewer.press(ve.IDC_BTN_PAUSE)
        viewer.wait_status("PAUSE")
        view_changes(viewer, first, "paused, quiet")
        if args.busy:
            with busy_processes(args.busy):
                print("load beside busy processes:", load())
                view_changes(viewer, first, f"paused, {args.busy} busy")
        print("load at end:", load())
        viewer.quit()
    finally:
        if viewer.process.poll() is None:
            viewer.process.kill()


if __name__ == "__main__":
    sys.exit(main())
