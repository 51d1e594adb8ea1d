#!/usr/bin/env python3
"""Plays a backup on repeat in the viewer and prints what a leak would make grow.

Not part of the test run: a soak takes half an hour per draw mode. For each
mode (GDI, as users under Wine get it, and DirectDraw, forced) it starts the real
OrvendViewer.exe on a self-playing backup, plays it again from the start each
time it reaches its end, and every --every seconds prints one line:

    <mode> <elapsed s> private <bytes> working <bytes> handles <n> gdi <n> anon <kB> plays <n>

The first four figures are what Windows reports for the process (Wine gives
0 where it does not keep a figure); "anon" is the resident anonymous memory of
the program's host process, read from /proc, which Wine cannot hide.

Run it through run_soak.sh, which starts the display, the sound sink and the
Wine environment the way the test run does.
"""

import argparse
import pathlib
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tools_win"))

import viewer_e2e as e2e  # noqa: E402


def host_anon_kb(backup):
    """RssAnon of the host process running the backup's program, or None."""
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if backup.encode() not in (entry / "cmdline").read_bytes():
                continue
            for line in (entry / "status").read_text().splitlines():
                if line.startswith("RssAnon:"):
                    return int(line.split()[1])
        except OSError:
            continue
    return None


def soak_mode(args, mode):
    work = pathlib.Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    program = pathlib.Path(args.viewer).read_bytes()
    backup = str(work / f"soak_{mode}.exe")
    e2e.write_backup(args, backup, args.backup_seconds, program)
    viewer = e2e.Viewer(args, [backup], ddraw=(mode == "ddraw"))
    figures = []
    try:
        viewer.enter_password(e2e.PASSWORD)
        viewer.wait_status("PLAY >")
        start = time.monotonic()
        next_print = start
        plays = 1
        while True:
            now = time.monotonic()
            if now >= next_print:
                rc, out = viewer.driver.run("memory", viewer.driver.pid)
                line = (f"{mode} {int(now - start)} {out.strip() if rc == 0 else 'no figures'} "
                        f"anon {host_anon_kb(pathlib.Path(backup).name)} plays {plays}")
                print(line, flush=True)
                figures.append(line)
                next_print += args.every
            if now - start >= args.minutes * 60:
                break
            if viewer.status() == "PAUSE":
                viewer.answer_boxes()
                viewer.seek(0)
                viewer.press(e2e.IDC_BTN_PLAY)
                plays += 1
            time.sleep(0.5)
        viewer.quit()
    finally:
        if viewer.process.poll() is None:
            viewer.process.kill()
    return figures


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--minutes", type=float, default=30)
    ap.add_argument("--every", type=float, default=30, help="seconds between two figure lines")
    ap.add_argument("--modes", default="ddraw,gdi")
    # Longer backups restart less often: a growth that follows the restarts
    # slows down with them, one that follows the pictures does not.
    ap.add_argument("--backup-seconds", type=int, default=8)
    for name in ("viewer", "driver", "wine", "salt", "streams", "work", "documents"):
        ap.add_argument("--" + name, required=True)
    args = ap.parse_args()
    for mode in args.modes.split(","):
        soak_mode(args, mode)


if __name__ == "__main__":
    main()
