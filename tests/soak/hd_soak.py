#!/usr/bin/env python3
"""Plays a 16-channel backup on repeat in TessalyHD and prints whether its pictures keep moving
and what a leak would make grow.

Not part of the test run: a soak takes half an hour. It starts the real TessalyHD.exe, hands it a
self-playing backup of 16 channels, plays it from the start again before each end, watches the
tiles' captions (each names the recorder second of the last picture its tile drew) and every
--every seconds prints one line:

    <elapsed s> moving <tiles>/16 seconds <n> private <bytes> working <bytes> handles <n> gdi <n>
        rss <kB> anon <kB> threads <n> plays <n>

"moving" counts the tiles whose caption changed since the line before; "seconds" is how many
caption changes were seen in all (one per recorder second a tile showed: the pictures drawn, a
second's worth at a time). private, working, handles and gdi are what Windows reports for the
process (Wine gives 0 where it keeps no figure); rss, anon and threads are the host process's,
read from /proc, which Wine cannot hide. The first line with no tile moving is followed by the
program's host backtraces (gdb). A last line sums up: the moving tiles at the end, and the growth
of rss and anon from the first line after warm-up to the last.

Run it through run_hd_soak.sh, which starts a display, a sound sink and a Wine prefix of its own.
"""

import argparse
import pathlib
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tools_win"))

import hd_viewer_e2e as hd  # noqa: E402

PLAYMODE_START_POS = 7
CHANNELS = 16


def host_status(path):
    """VmRSS, RssAnon (kB) and Threads of the host process running the program at `path`, or Nones."""
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            # The program itself, not a script that names it among its arguments.
            argv0 = (entry / "cmdline").read_bytes().split(b"\0")[0].replace(b"\\", b"/")
            if argv0 != str(path).encode():
                continue
            fields = dict(line.split(":", 1) for line in (entry / "status").read_text().splitlines()
                          if ":" in line)
            return (int(fields["VmRSS"].split()[0]), int(fields["RssAnon"].split()[0]),
                    int(fields["Threads"].split()[0]))
        except (OSError, KeyError, ValueError):
            continue
    return None, None, None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--minutes", type=float, default=30)
    ap.add_argument("--every", type=float, default=30, help="seconds between two figure lines")
    ap.add_argument("--backup-seconds", type=int, default=60)
    ap.add_argument("--warm-up", type=float, default=120, help="seconds before memory is compared")
    for name in ("viewer", "driver", "wine", "salt", "streams", "work", "documents"):
        ap.add_argument("--" + name, required=True)
    args = ap.parse_args()

    work, ctx, alone = hd.prepare(args)
    backup = work / "hd_soak_16ch.exe"
    hd.hd_fixtures.hd_self_playing(ctx, str(backup), CHANNELS, 122, seconds=args.backup_seconds, audio=(0,))

    viewer = hd.HdViewer(args, str(alone))
    try:
        rc, _ = viewer.driver.run("copydata", viewer.main, hd.COPYDATA_OPEN_PATH, 2 * hd.MAX_PATH_CHARS,
                                  hd.windows_path(backup))
        assert rc == 0, "the hand-over got no answer"
        # The figures say how many tiles move; the soak starts once the grid is there.
        viewer.wait_visible(range(CHANNELS), "the 4 x 4 grid")
        start = time.monotonic()
        next_print = start + args.every
        next_restart = start + args.backup_seconds - 5
        plays = 1
        seconds = 0
        last = {}
        moved = set()
        warm = None
        stalled = False
        line_figures = None
        while True:
            now = time.monotonic()
            # A program that is gone has no figures left to print: say so and when, not half an
            # hour of empty lines.
            if viewer.process.poll() is not None:
                print(f"{int(now - start)} the program ended by itself (exit code {viewer.process.returncode}) "
                      f"after {seconds} seconds shown, {plays} plays", flush=True)
                sys.exit(1)
            captions = {i: t[2] for i, t in viewer.tiles().items()}
            for i, caption in captions.items():
                if caption and last.get(i) != caption:
                    if i in last:
                        seconds += 1
                        moved.add(i)
                    last[i] = caption
            if now >= next_restart:
                # Again from the start before the end pauses it.
                viewer.post(hd.WM_PLAY_MODE, PLAYMODE_START_POS)
                viewer.post(hd.WM_PLAY_MODE, hd.PLAYMODE_PLAY)
                plays += 1
                next_restart = now + args.backup_seconds - 5
            if now >= next_print:
                rc, out = viewer.driver.run("memory", viewer.driver.pid)
                rss, anon, threads = host_status(alone)
                line_figures = (len(moved), rss, anon)
                print(f"{int(now - start)} moving {len(moved)}/{CHANNELS} seconds {seconds} "
                      f"{out.strip() if rc == 0 else 'no figures'} rss {rss} anon {anon} threads {threads} "
                      f"plays {plays}", flush=True)
                if warm is None and now - start >= args.warm_up:
                    warm = (rss, anon)
                if not moved and not stalled:
                    # The first line without a moving tile: where the program's threads wait.
                    stalled = True
                    print(hd.host_backtraces(alone), flush=True)
                moved = set()
                next_print += args.every
            if now - start >= args.minutes * 60:
                break
            time.sleep(0.5)
        if line_figures and warm and None not in warm and None not in line_figures:
            print(f"end: moving {line_figures[0]}/{CHANNELS}, rss {line_figures[1] - warm[0]:+d} kB and anon "
                  f"{line_figures[2] - warm[1]:+d} kB since warm-up", flush=True)
        viewer.quit()
    finally:
        viewer.kill()


if __name__ == "__main__":
    main()
