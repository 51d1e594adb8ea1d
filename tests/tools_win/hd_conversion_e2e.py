#!/usr/bin/env python3
"""The high-definition viewer's conversion dialog end to end under Wine on the test display.

hd_incoding_host.exe runs the dialog alone under a stand-in main window; window_driver.exe ticks
its boxes, picks its lists, presses its buttons and reads its message list; the host's ffprobe
and ffmpeg read the AVI files it writes.

    hd_conversion_e2e.py SCENARIO --host EXE --driver EXE --wine RUN --work DIR --fixtures DIR

two_channels: two channels of a four-channel backup with sound, into a folder and from a backup
whose names hold printf fields ("%s%n"): one file each, named literally, with the channel's
picture size, an audio stream, and a decode to the end without complaint; START asked the owner
to pause.

stop_mid_run: STOP while two channels are being converted: the run ends, every file already begun
is closed as a valid AVI holding part of the range.

stop_slow_medium: STOP, then Exit, while two workers write to a slow medium (each held after every
frame it writes): the dialog shows that it is stopping and handles what is posted to it meanwhile,
the host ends with code 0 once the workers have written what they were handed, and every file is
whole, with its index and the pictures written before the stop.

resume: a second run with the same start second and channels begins at the resume point and
writes as many pictures as the first (the key frame at the start is not lost); with a channel
added it reads from the data start, so the added channel's key frame at the start is not lost
either.

missing_codec: a codec that is not installed: the "AVI Compression" box with the codec's text,
dismissed by the driver; no file is left and the dialog is ready again.

fail_start: a channel whose worker cannot start is reported and left out; the other channel's
run ends on its own with its file.

refusals: START with no channel, with more than four (Esc ticks all eight, as Select All does;
a fifth box clicked is unchecked again), with the start second not before the end and with a
folder so long that no file name would fit: each refused with its notice and nothing written;
STOP while idle only adds its line.

unicode_names: backups named in Cyrillic, and in Cyrillic, CJK and accented letters, converted
into a folder and into one named so: each file carries the backup's name and is whole.

no_source: a backup that cannot be opened leaves both time lists empty; START then answers
" time is incorrect " and starts nothing.

Every wait polls a condition with a generous bound; nothing sleeps a fixed time.
"""

import argparse
import os
import pathlib
import shutil
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import viewer_e2e as ve  # noqa: E402
import viewer_export_e2e as vx  # noqa: E402

OWNER_TITLE = "HD conversion owner"
IDC_BTN_STOP, IDC_BTN_START, IDC_BTN_EXIT = 1, 4, 1012
IDC_CHK_CHANNEL_FIRST = 1034
IDC_CHK_AUDIO = 1026
IDC_COMBO_START, IDC_COMBO_END = 1021, 1024
IDC_LIST_PROGRESS = 1068
IDC_STATIC_PERCENT = 1070
BM_GETCHECK, BM_SETCHECK, BM_CLICK, BST_CHECKED, BST_UNCHECKED = 0x00F0, 0x00F1, 0x00F5, 1, 0
WM_KEYDOWN, VK_ESCAPE = 0x0100, 0x1B
CB_GETCOUNT, CB_SETCURSEL = 0x0146, 0x014E
START_LINE = "--------- START PROGRESS --------"
STOP_LINE = "----------- STOP PROGRESS ----------"
TOO_MANY = "The selected channel exceeds the maximum (Max Channel 4) "
FPS = 25
STOPPING = "Stopping"
# What a worker is held after each frame it writes: a stop then lasts several of these (the frames
# already handed to it are written first), long beside the driver's few looks at the dialog.
SLOW_WRITE_MS = 4000
RUN_DEADLINE_S = 300


class Host:
    """One hd_incoding_host run: its dialog, found through the owner's process."""

    def __init__(self, args, backup, out, *extra):
        self.driver = ve.Driver(args.wine, args.driver)
        self.out = pathlib.Path(out) if not str(out).startswith("Z:") else None
        self.process = subprocess.Popen(
            [args.wine, "--display", args.host, "--backup", windows_path(backup),
             "--out", out if str(out).startswith("Z:") else windows_path(out), *[str(e) for e in extra]],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.dialog = ve.wait_for(self.find_dialog, "the conversion dialog")

    def find_dialog(self):
        pid = None
        rows = []
        for line in self.driver.run("list")[1].splitlines():
            m = ve.LINE.match(line)
            if not m:
                continue
            rows.append((m.group(1), int(m.group(2)), m.group(3) == "1", ve.unquote(m.group(4)),
                         ve.unquote(m.group(5))))
            if ve.unquote(m.group(5)) == OWNER_TITLE:
                pid = int(m.group(2))
        if pid is None:
            return None
        self.driver.pid = pid
        for hwnd, owner_pid, visible, cls, _ in rows:
            if owner_pid == pid and visible and cls == "#32770" and \
                    any(c[1] == IDC_LIST_PROGRESS for c in self.driver.children(hwnd)):
                return hwnd
        return None

    def item(self, item):
        return vx.item_hwnd(self.driver, self.dialog, item)

    def check(self, item, checked=True):
        rc, _ = self.driver.run("send", self.item(item), BM_SETCHECK, BST_CHECKED if checked else BST_UNCHECKED, 0)
        assert rc == 0, f"could not set item {item}"

    def checked(self, item):
        rc, out = self.driver.run("send", self.item(item), BM_GETCHECK, 0, 0)
        return rc == 0 and out.strip() == str(BST_CHECKED)

    def select(self, combo, index):
        rc, _ = self.driver.run("send", self.item(combo), CB_SETCURSEL, index, 0)
        assert rc == 0, f"could not select {index} in {combo}"

    def count(self, combo):
        return int(self.driver.run("send", self.item(combo), CB_GETCOUNT, 0, 0)[1].strip())

    def lines(self):
        return vx.lines(self.driver, self.dialog) or []

    def press(self, item):
        self.driver.command(self.dialog, item)

    def visible(self, item):
        rc, out = self.driver.run("visible", self.dialog, item)
        return rc == 0 and out.strip() == "1"

    def start(self):
        """Presses START and waits for the run's START PROGRESS line: the inputs are off by then, so
        START shown again afterwards means the run has ended."""
        before = self.lines().count(START_LINE)
        self.press(IDC_BTN_START)
        ve.wait_for(lambda: self.lines().count(START_LINE) > before, "the run to start")

    def wait_idle(self, what="the run to end"):
        ve.wait_for(lambda: self.visible(IDC_BTN_START) and not self.visible(IDC_BTN_STOP), what, RUN_DEADLINE_S)

    def press_and_wait_line(self, item, line):
        before = self.lines().count(line)
        self.press(item)
        ve.wait_for(lambda: self.lines().count(line) > before, f"the line {line!r}")
        return self.lines()

    def exit(self):
        """Exit ends the dialog and the host; its standard output."""
        self.press(IDC_BTN_EXIT)
        out, _ = self.process.communicate(timeout=120)
        text = out.decode("utf-8", "replace")
        assert self.process.returncode == 0 and "ended" in text, (self.process.returncode, text)
        return text

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()


def windows_path(path):
    return "Z:" + str(pathlib.Path(path).resolve()).replace("/", "\\")


def fresh_folder(path):
    path = pathlib.Path(path)
    if path.exists():
        shutil.rmtree(path)
    path.mkdir(parents=True)
    return path


def avi_files(folder):
    return sorted(p for p in pathlib.Path(folder).iterdir() if p.suffix == ".avi")


def probe(path, entries, stream):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                          f"stream={entries}", "-of", "csv=p=0", str(path)],
                         stdout=subprocess.PIPE, check=True).stdout.decode().strip()
    return out.split(",") if out else []


def check_valid(path):
    """A whole AVI: a video stream that decodes to its end without complaint; its picture count."""
    complaints = vx.decode_complaints(path)
    assert not complaints, f"{path.name}: {complaints}"
    places = vx.packet_places(path)
    assert places, f"{path.name} holds no picture"
    return len(places)


def copy_fixture(args, name, folder, as_name):
    target = pathlib.Path(folder) / as_name
    shutil.copyfile(pathlib.Path(args.fixtures) / name, target)
    return target


def two_channels(args):
    work = fresh_folder(args.work)
    backup = copy_fixture(args, "hd_plain.rmv", work, "cam%s%n%d.rmv")
    out = fresh_folder(work / "out%s%n")
    host = Host(args, backup, out, "--channels", 4)
    try:
        host.check(IDC_CHK_CHANNEL_FIRST)
        host.check(IDC_CHK_CHANNEL_FIRST + 1)
        host.check(IDC_CHK_AUDIO)
        host.start()
        host.wait_idle()
        shown = host.lines()
        files = avi_files(out)
        names = [p.name for p in files]
        assert len(files) == 2, names
        for channel, path in zip((1, 2), files):
            assert path.name.startswith(f"cam%s%n%d_ch{channel:02d}_") and path.name.endswith("_1.avi"), names
            assert windows_path(path) in shown, (windows_path(path), shown)
        sizes = [probe(p, "codec_name,width,height", "v:0") for p in files]
        assert sizes == [["msvideo1", "1920", "1080"], ["msvideo1", "1280", "720"]], sizes
        for path in files:
            assert probe(path, "codec_name", "a:0") == ["pcm_s16le"], path.name
            check_valid(path)
        assert host.driver.text(host.dialog, 1070) == "100.00%", host.driver.text(host.dialog, 1070)
        text = host.exit()
        assert "play_mode 3" in text, text
    finally:
        host.kill()


def stop_mid_run(args):
    work = fresh_folder(args.work)
    out = fresh_folder(work / "out")
    host = Host(args, pathlib.Path(args.fixtures) / "hd_long.rmv", out, "--channels", 2, "--slow-ms", 20)
    try:
        host.check(IDC_CHK_CHANNEL_FIRST)
        host.check(IDC_CHK_CHANNEL_FIRST + 1)
        host.start()
        ve.wait_for(lambda: len([l for l in host.lines() if l.endswith(".avi")]) == 2, "both files to begin")
        shown = host.press_and_wait_line(IDC_BTN_STOP, STOP_LINE)
        host.wait_idle("the stopped run to end")
        files = avi_files(out)
        assert len(files) == 2, [p.name for p in files]
        for path in files:
            pictures = check_valid(path)
            assert pictures < 20 * FPS, f"{path.name}: {pictures} pictures, the whole range"
        assert host.driver.text(host.dialog, 1070) == "0%", host.driver.text(host.dialog, 1070)
        print(f"ok   stopped: {shown}")
        host.exit()
    finally:
        host.kill()


def stop_slow_medium(args):
    work = fresh_folder(args.work)
    out = fresh_folder(work / "out")
    host = Host(args, pathlib.Path(args.fixtures) / "hd_long.rmv", out, "--channels", 2,
                "--slow-write-ms", SLOW_WRITE_MS)
    try:
        host.check(IDC_CHK_CHANNEL_FIRST)
        host.check(IDC_CHK_CHANNEL_FIRST + 1)
        host.start()
        ve.wait_for(lambda: len([l for l in host.lines() if l.endswith(".avi")]) == 2, "both files to begin")
        host.press(IDC_BTN_STOP)
        ve.wait_for(lambda: host.driver.text(host.dialog, IDC_STATIC_PERCENT) == STOPPING,
                    lambda: f"the dialog to show that it is stopping, it shows "
                            f"{host.driver.text(host.dialog, IDC_STATIC_PERCENT)!r}")
        # A posted message is handled only while the dialog's thread runs its message loop.
        was = host.checked(IDC_CHK_AUDIO)
        host.driver.post(host.item(IDC_CHK_AUDIO), BM_SETCHECK, BST_UNCHECKED if was else BST_CHECKED, 0)
        ve.wait_for(lambda: host.checked(IDC_CHK_AUDIO) != was, "the dialog to handle a posted message while it stops")
        shown = host.driver.text(host.dialog, IDC_STATIC_PERCENT)
        assert shown == STOPPING, f"the stop was over ({shown!r}) before the check: the medium was not slow enough"
        # Exit while the workers still write: the dialog ends once they have closed their files.
        text = host.exit()
        written = {int(w[1]): int(w[2]) for w in (line.split() for line in text.splitlines()) if w[0] == "written"}
        files = avi_files(out)
        assert len(files) == 2, [p.name for p in files]
        for channel, path in zip((1, 2), files):
            assert b"idx1" in path.read_bytes(), f"{path.name} has no index"
            pictures = check_valid(path)
            print(f"ok   {path.name}: {pictures} pictures, {written.get(channel)} frames written")
            assert pictures == written.get(channel), f"{path.name}: {pictures} pictures of {written} written"
    finally:
        host.kill()


def resume(args):
    work = fresh_folder(args.work)
    out = fresh_folder(work / "out")
    host = Host(args, pathlib.Path(args.fixtures) / "hd_long.rmv", out, "--channels", 2)
    try:
        assert host.count(IDC_COMBO_START) >= 10, host.count(IDC_COMBO_START)
        host.select(IDC_COMBO_START, 5)
        host.select(IDC_COMBO_END, 8)
        # Channel 2 alone first: its key frame at the start lies behind channel 1's in the file,
        # so a resume point found for it would pass over channel 1's.
        host.check(IDC_CHK_CHANNEL_FIRST + 1)
        counts = {}
        for run in ("first", "same", "added"):
            if run == "added":
                host.check(IDC_CHK_CHANNEL_FIRST)
            host.start()
            host.wait_idle()
            files = avi_files(out)
            for path in files:
                counts[(run, "ch" + path.name.split("_ch")[-1][:2])] = check_valid(path)
            # The next run's files may get the same start moment: this run's go aside.
            keep = fresh_folder(work / run)
            for path in files:
                path.rename(keep / path.name)
        print(f"ok   pictures per run and channel: {counts}")
        whole = counts[("first", "ch02")]
        assert whole >= 3 * FPS, counts
        assert counts == {("first", "ch02"): whole, ("same", "ch02"): whole, ("added", "ch01"): whole,
                          ("added", "ch02"): whole}, counts
        text = host.exit()
        resume_at = int(text.split("resume ")[1].split()[0])
        assert resume_at > 0, text
    finally:
        host.kill()


def error_box(host):
    """The visible "AVI Compression" box of the host, or None."""
    for hwnd, pid, visible, cls, title in host.driver.top_windows():
        if pid == host.driver.pid and visible and title == "AVI Compression":
            return hwnd
    return None


def unicode_names(args):
    work = fresh_folder(args.work)
    # A backup named in Cyrillic alone, and one named in Cyrillic, CJK and
    # accented letters converted into a folder named so.
    for name, folder in (("Видео.rmv", "out"), ("Архив 监控 é.rmv", "Видео 监控 Été")):
        backup = copy_fixture(args, "hd_plain.rmv", work, name)
        out = fresh_folder(work / folder)
        host = Host(args, backup, out, "--channels", 4)
        try:
            host.check(IDC_CHK_CHANNEL_FIRST)
            host.start()
            ve.wait_for(lambda: error_box(host) or (host.visible(IDC_BTN_START) and not host.visible(IDC_BTN_STOP)),
                        "the run to end", RUN_DEADLINE_S)
            hwnd = error_box(host)
            assert not hwnd, f"{name}: {[c[3] for c in host.driver.children(hwnd) if c[2] == 'Static']}"
            files = avi_files(out)
            names = [p.name for p in files]
            stem = name[:-4]
            assert len(files) == 1 and names[0].startswith(f"{stem}_ch01_") and names[0].endswith("_1.avi"), names
            assert windows_path(files[0]) in host.lines(), (windows_path(files[0]), host.lines())
            check_valid(files[0])
            host.exit()
        finally:
            host.kill()


def missing_codec(args):
    work = fresh_folder(args.work)
    out = fresh_folder(work / "out")
    host = Host(args, pathlib.Path(args.fixtures) / "hd_plain.rmv", out, "--channels", 4, "--codec", "nOne")
    try:
        host.check(IDC_CHK_CHANNEL_FIRST + 2)
        host.start()

        def box():
            return error_box(host)
        hwnd = ve.wait_for(box, "the AVI Compression box")
        texts = [c[3] for c in host.driver.children(hwnd) if c[2] == "Static"]
        assert "This codec for avi conversion is not installed." in texts, texts
        host.driver.command(hwnd, ve.IDOK)
        ve.wait_for(lambda: not box(), "the box to close")
        host.wait_idle()
        assert avi_files(out) == [], [p.name for p in avi_files(out)]
        host.exit()
    finally:
        host.kill()


def fail_start(args):
    work = fresh_folder(args.work)
    out = fresh_folder(work / "out")
    host = Host(args, pathlib.Path(args.fixtures) / "hd_plain.rmv", out, "--channels", 4, "--fail-start", 1)
    try:
        host.check(IDC_CHK_CHANNEL_FIRST + 0)
        host.check(IDC_CHK_CHANNEL_FIRST + 1)
        host.start()
        host.wait_idle("the run to end without the channel that did not start")
        shown = host.lines()
        assert "CH02: Failed to create avi files." in shown, shown
        files = avi_files(out)
        assert len(files) == 1 and "_ch01_" in files[0].name, [p.name for p in files]
        check_valid(files[0])
        host.exit()
    finally:
        host.kill()


def refusals(args):
    work = fresh_folder(args.work)
    long_folder = "Z:\\" + "\\".join(["x" * 60] * 4)
    host = Host(args, pathlib.Path(args.fixtures) / "hd_plain.rmv", long_folder, "--channels", 8)
    try:
        def refused(line):
            shown = host.press_and_wait_line(IDC_BTN_START, line)
            assert shown[-1] == line and START_LINE not in shown, shown
            assert host.visible(IDC_BTN_START) and not host.visible(IDC_BTN_STOP)

        refused(" Did not select channel ")
        # A fifth box ticked by a click is unchecked again at once, with the notice.
        for i in range(4):
            host.check(IDC_CHK_CHANNEL_FIRST + i)
        before = host.lines().count(TOO_MANY)
        host.driver.post(host.item(IDC_CHK_CHANNEL_FIRST + 4), BM_CLICK, 0, 0)
        ve.wait_for(lambda: host.lines().count(TOO_MANY) > before, "the notice on the fifth box")
        assert not host.checked(IDC_CHK_CHANNEL_FIRST + 4)
        # Esc does what Select All does, and the dialog stays.
        host.driver.post(host.dialog, WM_KEYDOWN, VK_ESCAPE, 0)
        ve.wait_for(lambda: all(host.checked(IDC_CHK_CHANNEL_FIRST + i) for i in range(8)), "Esc to tick all 8")
        assert not host.checked(IDC_CHK_CHANNEL_FIRST + 8)
        refused(TOO_MANY)
        for i in range(1, 8):
            host.check(IDC_CHK_CHANNEL_FIRST + i, False)
        last = host.count(IDC_COMBO_END) - 1
        host.select(IDC_COMBO_START, last)
        refused(" time is incorrect ")
        host.select(IDC_COMBO_START, 0)
        refused("Failed to create avi files.")
        shown = host.press_and_wait_line(IDC_BTN_STOP, STOP_LINE)
        assert START_LINE not in shown, shown
        host.exit()
        assert not any(p.suffix == ".avi" for p in pathlib.Path(work).rglob("*")), "a file was written"
    finally:
        host.kill()


def no_source(args):
    work = fresh_folder(args.work)
    host = Host(args, work / "missing.rmv", fresh_folder(work / "out"), "--channels", 4)
    try:
        assert host.count(IDC_COMBO_START) == 0 and host.count(IDC_COMBO_END) == 0
        host.check(IDC_CHK_CHANNEL_FIRST)
        shown = host.press_and_wait_line(IDC_BTN_START, " time is incorrect ")
        assert START_LINE not in shown, shown
        text = host.exit()
        assert "open -2" in text, text
    finally:
        host.kill()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("scenario", choices=["two_channels", "stop_mid_run", "stop_slow_medium", "resume",
                                         "missing_codec", "fail_start", "refusals", "no_source", "unicode_names"])
    for option in ("--host", "--driver", "--wine", "--work", "--fixtures"):
        ap.add_argument(option, required=True)
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    globals()[args.scenario](args)


if __name__ == "__main__":
    main()
