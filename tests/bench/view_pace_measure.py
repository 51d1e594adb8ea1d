#!/usr/bin/env python3
"""Measurements of the real viewer on a display (not a test): how long the main window takes
to answer each view change while paused and while playing, in a large window; and the pace
after going back from one channel alone to the grid while playing (recorder time shown, from
the start mark's text, against wall time). Prints figures with the machine's load.

    view_pace_measure.py --viewer EXE --driver EXE --wine RUN --salt HEX --streams DIR --work DIR
"""

import argparse
import pathlib
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tools_win"))
import viewer_e2e as ve  # noqa: E402
import viewer_screen_e2e as vs  # noqa: E402

WM_COMMAND = 0x0111
DIVISION_BUTTONS = (1014, 1015, 1016, 1023)
LARGE = (0, 0, 1600, 1200)


def load():
    return pathlib.Path("/proc/loadavg").read_text().strip()


def timesend(viewer, hwnd, message, wparam, lparam):
    rc, out = viewer.driver.run("timesend", hwnd, message, wparam, lparam)
    return float(out.strip()) if rc == 0 and out.strip() else None


def view_changes(viewer, first_channel, what):
    times = {}
    for button in DIVISION_BUTTONS * 2:
        times.setdefault(f"division {button}", []).append(
            timesend(viewer, viewer.main, WM_COMMAND, button, 0))
    for _ in range(3):
        times.setdefault("grid -> alone", []).append(timesend(viewer, first_channel, vs.WM_LBUTTONDBLCLK, 1, 0x50005))
        times.setdefault("alone -> grid", []).append(timesend(viewer, first_channel, vs.WM_LBUTTONDBLCLK, 1, 0x50005))
    for name, values in times.items():
        values = [v for v in values if v is not None]
        print(f"{what}: {name:16s} slowest {max(values):7.1f} ms ({max(values) / 300:.2f} of 300 ms), "
              f"median {sorted(values)[len(values) // 2]:7.1f} ms")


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
        view_changes(viewer, first, "playing")
        samples = pace_after_grid(viewer, first)
        base_t, base_s = next((t, s) for t, s in samples if s is not None)
        for t, s in samples:
            if s is not None:
                print(f"pace after alone -> grid: wall {t:5.2f} s, recorder {s - base_s:+3d} s")
        viewer.press(ve.IDC_BTN_PAUSE)
        viewer.wait_status("PAUSE")
        view_changes(viewer, first, "paused")
        print("load at end:", load())
        viewer.quit()
    finally:
        if viewer.process.poll() is None:
            viewer.process.kill()


if __name__ == "__main__":
    sys.exit(main())
