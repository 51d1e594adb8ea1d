#!/usr/bin/env python3
"""What the high-definition viewer tells the user when it cannot do what was asked, end to end
under Wine on the test display, judged on the windows the real program shows.

    hd_notice_e2e.py no_sound_device --viewer EXE --driver EXE --wine RUN --salt HEX --streams DIR --work DIR
    hd_notice_e2e.py not_backups     (the same options)
    hd_notice_e2e.py long_scan       (the same options)

no_sound_device: with every sound driver of Wine disabled (no waveOut device: waveOutOpen fails), the
program says "Sound Device Error" once, in a box of its own; a copy started with a self-playing
backup (sound on channel 1) while the box is up hands its backup over and ends; once the box is
answered that backup plays, and showing the channel with sound alone and playing on brings no
second box.

not_backups: files that are no backup, handed over and opened with FILE OPEN, each give their
notice and nothing else: the program with 10 bytes appended "File Read Fail", the program padded
with zeros to 6 MiB the format box, 6 MiB of zeros and plain files too short for a header the
" Undefined File Type " popup, a backup cut inside its first record "File Read Fail". The backup
open before stays open and playing after every refusal.

long_scan: a backup whose header is followed by 3 GiB of zeros and no record, handed over while a
backup plays: the window answers throughout the open's look for a first record, and a copy handing
its backup over meanwhile is answered at once; once "File Read Fail" is answered, the backup handed
over plays.
"""

import argparse
import os
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools" / "fixtures"))
sys.path.insert(0, str(ROOT / "tests" / "tools_win"))

import hd_fixtures  # noqa: E402
import hd_viewer_e2e as hd  # noqa: E402
import viewer_e2e  # noqa: E402
from viewer_e2e import IDOK, wait_for  # noqa: E402

SOUND_DEVICE_ERROR = "Sound Device Error"
# Wine's sound drivers, all of them disabled: no waveOut device at all.
NO_SOUND_DRIVERS = "winepulse.drv,winealsa.drv,wineoss.drv=d"
# How long the channel with sound plays alone before the boxes are counted again: many of its
# audio frames pass the sound output in that time.
PLAY_SECONDS = 3
# A copy started while the running program is up ends within this bound (the wait for a window that
# never comes, which it must not need, is longer).
HANDOVER_BOUND_S = 90.0


def top_level(driver, pid):
    """The visible top-level windows of a process: (hwnd, title, static texts)."""
    found = []
    for hwnd, owner, visible, _, title in driver.top_windows():
        if owner == pid and visible:
            found.append((hwnd, title, [k[3] for k in driver.children(hwnd) if k[2] == "Static"]))
    return found


def no_sound_device(args):
    work, ctx, alone = hd.prepare(args)
    backup = work / "hd_sound.exe"
    hd_fixtures.hd_self_playing(ctx, str(backup), 4, 120, seconds=20, audio=(0,))
    env = dict(os.environ, VIEWER_WINE_DLL_OVERRIDES=NO_SOUND_DRIVERS)
    driver = viewer_e2e.Driver(args.wine, args.driver)
    before = {w[1] for w in driver.top_windows()}
    process = subprocess.Popen([args.wine, "--display", str(alone)], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, env=env)
    copy = None
    try:
        pid = wait_for(lambda: next((w[1] for w in driver.top_windows() if w[1] not in before and w[2]), None),
                       "a window of the program")
        driver.pid = pid
        box = wait_for(lambda: next((w for w in top_level(driver, pid)
                                     if any(SOUND_DEVICE_ERROR in t for t in w[2])), None),
                       "the Sound Device Error box")
        print(f"ok   the box {box[1]!r}: {box[2]}")
        # A copy started with a backup while the box is up hands its path over (the box does not
        # hold the program before its window exists) and ends.
        copy = subprocess.Popen([args.wine, "--display", str(backup)], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, env=env)
        wait_for(lambda: copy.poll() is not None, "the copy to end", HANDOVER_BOUND_S)
        driver.command(box[0], IDOK)
        # The box bears the main window's title.
        wait_for(lambda: all(w[0] != box[0] for w in top_level(driver, pid)), "the box to close")
        main = wait_for(lambda: next((w[0] for w in top_level(driver, pid) if w[1] == hd.TITLE), None),
                        "the main window")
        viewer = hd.HdViewer.__new__(hd.HdViewer)
        viewer.driver, viewer.process, viewer.main, viewer.boxes = driver, process, main, []
        viewer.wait_channels(range(4), range(4), "the backup handed over playing without sound")
        # The channel with sound alone, at normal speed: its audio frames reach the sound output.
        viewer.post(hd.WM_SINGLE_CHANNEL, 0)
        viewer.wait_visible([0], "channel 1 alone")
        start = hd.caption_second(viewer.tiles()[0][2])
        wait_for(lambda: hd.caption_second(viewer.tiles()[0][2]) >= start + PLAY_SECONDS,
                 f"{PLAY_SECONDS} seconds of play of the channel with sound")
        others = [w for w in top_level(driver, pid) if w[0] != main]
        assert not others, f"more than the one box: {others}"
        print("ok   played on without sound, and no second box")
        viewer.quit()
    finally:
        for started in (process, copy):
            if started and started.poll() is None:
                started.kill()


FORMAT_TEXT = hd.FORMAT_TEXT
READ_FAIL_TEXT = hd.READ_FAIL_TEXT
MIB = 1024 * 1024
# Non-record data after a backup's header that the open reads through: gigabytes, as on a damaged
# disk, so that reading it lasts seconds.
HOLE_BYTES = 3 * 1024 * MIB
# The open reads through the stretch within this bound, a busy machine included.
SCAN_BOUND_S = 300.0


def not_backup_files(work, program):
    """(path, kind of notice, text a box must show or None for the popup, whether the backup open
    before stays) for each file that is no backup."""
    files = []

    def add(name, data, kind, text, keeps):
        path = work / name
        path.write_bytes(data)
        files.append((path, kind, text, keeps))

    # The program's own bytes end on the header search's 32-byte grid: 10 more make its last block
    # a short read.
    add("program_plus_10.exe", program + bytes(10), "box", READ_FAIL_TEXT, False)
    # Zeros up to 6 MiB run the search past its 5 MiB limit without a header.
    add("program_6mib.exe", program + bytes(6 * MIB - len(program)), "box", FORMAT_TEXT, False)
    # A plain file is read as a header with whatever it holds: zeros name no recorder.
    add("zeros_6mib.rmv", bytes(6 * MIB), "popup", None, True)
    for n in (0, 3, 100):
        add(f"short_{n}.rmv", bytes(n), "popup", None, True)
    return files


def cut_backup(ctx, work, name="cut_first_record.rmv", keep=100, hole=0):
    """A plain backup whose data ends `keep` bytes into its first record, followed by `hole` bytes of
    zeros (sparse, taking no room on the disk): a read of it comes up short."""
    path = work / name
    header = hd_fixtures.hd_header(ctx, 4, code=120, model="HD4-120")
    b = hd_fixtures.bw.Backup(header, form="plain")
    hd_fixtures.write_streams(ctx, b, {ch: hd_fixtures.SUB for ch in range(4)}, 1)
    manifest = b.build(str(path), hd_fixtures.refused(log="File Read Fail"))
    data_start = manifest["header"]["data_start"]
    with open(path, "r+b") as f:
        f.truncate(data_start + keep)
        f.truncate(data_start + keep + hole)
    return path


def not_backups(args):
    work, ctx, alone = hd.prepare(args)
    four = work / "hd_4ch.exe"
    hd_fixtures.hd_self_playing(ctx, str(four), 4, 120, seconds=30)
    cases = not_backup_files(work, alone.read_bytes())
    cases.append((cut_backup(ctx, work), "box", READ_FAIL_TEXT, False))

    viewer = hd.HdViewer(args, str(alone))
    try:
        viewer.wait_visible([0, 1, 2, 3], "the empty grid")
        for path, kind, text, keeps in cases:
            rc, _ = viewer.driver.run("copydata", viewer.main, hd.COPYDATA_OPEN_PATH, 2 * hd.MAX_PATH_CHARS,
                                      hd.windows_path(four))
            assert rc == 0
            viewer.wait_channels(range(4), range(4), f"the backup playing before {path.name}")
            # A box holds the hand-over's sender until it is answered: it is sent from another
            # process while this one answers.
            sender = subprocess.Popen([args.wine, "--display", args.driver, "copydata", viewer.main,
                                       str(hd.COPYDATA_OPEN_PATH), str(2 * hd.MAX_PATH_CHARS),
                                       hd.windows_path(path)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                dialog = wait_for(lambda: next(iter(viewer.dialogs()), None), f"a notice for {path.name}")
                assert dialog[1] == kind, f"{path.name}: a {dialog[1]} {dialog[2]}, not the {kind}"
                assert text is None or any(text in t for t in dialog[2]), (path.name, dialog)
                print(f"ok   {path.name} ({path.stat().st_size} bytes): the {kind} {dialog[2]}")
                viewer.driver.command(dialog[0], IDOK if kind == "box" else hd.IDC_BTN_MSG_OK)
                wait_for(lambda: sender.poll() is not None, f"the hand-over of {path.name} to be answered")
            finally:
                if sender.poll() is None:
                    sender.kill()
            wait_for(lambda: not viewer.dialogs(), f"no dialog left after {path.name}")
            if keeps:
                # A refused open leaves the backup before paused behind idle tiles (their captions
                # cleared with the pictures): Play goes on with it.
                viewer.post(hd.WM_PLAY_MODE, hd.PLAYMODE_PLAY)
                viewer.wait_channels(range(4), range(4), f"the backup before played on after {path.name}")
        viewer.quit()
    finally:
        viewer.kill()


def long_scan(args):
    """Opening a backup whose header is followed by gigabytes of non-record data: the window answers
    throughout the open's look for the first record, a copy handing over meanwhile is answered, and
    once the refusal is answered the backup it handed over plays."""
    work, ctx, alone = hd.prepare(args)
    four = work / "hd_4ch.exe"
    hd_fixtures.hd_self_playing(ctx, str(four), 4, 120, seconds=30)
    # Sparse: the stretch takes no room on the disk, but the open reads through all of it.
    damaged = cut_backup(ctx, work, "hole_after_header.rmv", 0, HOLE_BYTES)
    viewer = hd.HdViewer(args, str(alone))
    try:
        rc, _ = viewer.driver.run("copydata", viewer.main, hd.COPYDATA_OPEN_PATH, 2 * hd.MAX_PATH_CHARS,
                                  hd.windows_path(four))
        assert rc == 0
        viewer.wait_channels(range(4), range(4), "the backup playing before")
        # The refusal holds its sender until it is answered: the open is asked from another process.
        sender = hd.hand_over_from_driver(args, viewer, damaged)
        # The open has begun once the tiles went idle.
        wait_for(lambda: not viewer.tiles()[0][2], "the tiles to go idle for the open")
        seen = {"answers": 0, "handed": False}

        def refused():
            """The refusal is up; until then the window must answer, and takes a hand-over."""
            if any(READ_FAIL_TEXT in t for d in viewer.boxes_now() for t in d[2]):
                return True
            assert viewer.answers(), f"the window did not answer during the open, after {seen['answers']} answers"
            seen["answers"] += 1
            if not seen["handed"]:
                # Queued behind the open that runs: the hand-over returns at once.
                rc, _ = viewer.driver.run("copydata", viewer.main, hd.COPYDATA_OPEN_PATH, 2 * hd.MAX_PATH_CHARS,
                                          hd.windows_path(four))
                assert rc == 0, "a hand-over during the open was not answered"
                seen["handed"] = True
            return False
        try:
            wait_for(refused, "the refusal after the open's look through the stretch", SCAN_BOUND_S)
            print(f"ok   the window answered {seen['answers']} times during the open")
            box = hd.wait_box(viewer, READ_FAIL_TEXT)
            viewer.driver.command(box[0], IDOK)
            wait_for(lambda: sender.poll() is not None, "the open to be answered")
            if not seen["handed"]:
                # Read through before the window was looked at: the backup is handed over now.
                print("note the stretch was read through before a hand-over could be sent during it")
                viewer.driver.run("copydata", viewer.main, hd.COPYDATA_OPEN_PATH, 2 * hd.MAX_PATH_CHARS,
                                  hd.windows_path(four))
        finally:
            if sender.poll() is None:
                sender.kill()
        viewer.wait_channels(range(4), range(4), "the backup handed over during the open")
        viewer.quit()
    finally:
        viewer.kill()
        damaged.unlink(missing_ok=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("scenario", choices=["no_sound_device", "not_backups", "long_scan"])
    for name in ("--viewer", "--driver", "--wine", "--salt", "--streams", "--work", "--documents"):
        ap.add_argument(name)
    args = ap.parse_args()
    {"no_sound_device": no_sound_device, "not_backups": not_backups, "long_scan": long_scan}[args.scenario](args)


if __name__ == "__main__":
    main()
