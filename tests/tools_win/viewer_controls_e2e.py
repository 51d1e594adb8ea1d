#!/usr/bin/env python3
"""The main window's own controls end to end, on the real program under Wine.

Drives OrvendViewer.exe through window_driver.exe like viewer_e2e.py (whose
helpers it uses) and reads what the operator would see: the thumb of the
position slider on screen, the status line, the title, the marks, the place
of the display control, the width of a label's text, and the debug lines.

    viewer_controls_e2e.py SCENARIO --viewer EXE --driver EXE --wine RUN --salt HEX --streams DIR
                                    --work DIR --documents DIR --fixtures DIR

own_file_unreadable: started from a folder so deep that the program cannot
read its own file, the window starts idle with its display control below the
title strip and writes no lines of its own about it; a failed open puts the
idle display in the same place, its message titled with the program's name
and the window's title showing the program's version however long the path;
a backup opened from the Open button then plays, and the status line follows
it.

play_after_failed_open: after a backup of the per-channel model, an entry that
is no backup fails to open; Play then opens the last backup again and plays.

slider_release: ring model. The "Start" label shows its whole text. The
position slider's thumb stays where a drag left it, also when the volume
slider or a key is released; while the thumb is held, playback moves on and
the thumb stays under the mouse.

channel_seek: per-channel model. After a drag of the position slider the
thumb never goes back behind the place it was released at: no picture of the
old place is shown after the release.

channel_rewind_seek_play: per-channel model. Rewind, a click on the position
slider and Play, one right after another: playback goes on from the place
clicked, not from the picture shown before the seek.

beyond_4gib: a sparse backup whose second half lies past 4 GiB; a drag of the
position slider into it shows that half's pictures, not those 4 GiB earlier.

long_path_open: a path of more than 259 characters typed into the Open
dialog, whole or as a name in the folder shown, is refused with a message and
the program goes on; the dialog then opens a backup of a shorter path.

small_screens: on screens of 1024x768 and 1366x728 (each an Xvfb of its
own, with a prefix of its own whose desktop lives there), the main window
started idle, and a self-playing backup's while it plays, fits the work area, and every
control it shows lies whole inside the window and so on the screen, the
bottom-row buttons and the "Data start" and "Data end" boxes among them.

Every wait polls a condition with a generous bound; the thumb is read from
the screen as often as the driver can for a short span after a release, so
that a jump that lasts one status tick is seen.
"""

import argparse
import os
import pathlib
import random
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import viewer_e2e as ve  # noqa: E402
from viewer_e2e import bw, mf, wait_for  # noqa: E402

IDC_BTN_OPEN = 1005
IDC_SLIDER_VOLUME = 1078
IDC_STATIC_START_LABEL, IDC_STATIC_END_LABEL = 1074, 1075
IDC_FILE_NAME = 1148  # the file name box of the system's Open dialog
TOO_LONG = "The path is too long: a path may hold at most 259 characters."
WM_LBUTTONDOWN, WM_LBUTTONUP, WM_KEYDOWN = 0x0201, 0x0202, 0x0100
MK_LBUTTON = 1
VK_RIGHT = 0x27
VIDEO_TOP = 27  # the layout keeps the display control this far down, under the top strip
WATCH_MS = 900  # three status ticks: a jump of the thumb lasts until the next one
DEADLINE_S = 40.0
# Log lines the idle display's replacement writes; start-up writes none of them.
REPLACEMENT_LINES = {"DefaultScreen", "delete m_pDraw", "m_pDraw = new CDrawCtrl", "m_pDraw->Create"}


class LoggedViewer(ve.Viewer):
    """A viewer whose debug output is kept, line by line."""

    def __init__(self, args, command_line, log_path):
        env = dict(os.environ)
        env["VIEWER_WINEDEBUG"] = "warn+seh"
        self.driver = ve.Driver(args.wine, args.driver)
        self.boxes = []
        self.log_path = log_path
        old_pids = self.driver.viewer_pids()
        with open(log_path, "wb") as log:
            self.process = subprocess.Popen([args.wine, "--display", *command_line], env=env,
                                            stdout=subprocess.DEVNULL, stderr=log)
        ve.STARTED.append(self)
        self.main = wait_for(lambda: self.driver.main_window(old_pids), "the main window")

    def debug_lines(self):
        text = pathlib.Path(self.log_path).read_text(errors="replace")
        return [ve.unquote(m) for m in re.findall(r':OutputDebugStringA "(.*)"$', text, re.M)]


def child(viewer, item):
    return next(c[0] for c in viewer.driver.children(viewer.main) if c[1] == item)


def display_control(viewer):
    """The display control: the largest direct child window without an id."""
    driver = viewer.driver
    rows = [line.split() for line in driver.run("rects", viewer.main)[1].splitlines()]
    kids = {c[0] for c in driver.children(viewer.main) if c[1] == 0 and c[2] == "AfxLayerWnd"}
    best = max((r for r in rows if r[0] in kids),
               key=lambda r: (int(r[3]) - int(r[1])) * (int(r[4]) - int(r[2])))
    return tuple(map(int, driver.run("place", best[0])[1].split()))


def thumb(viewer, slider):
    x, width = map(int, viewer.driver.run("thumb", slider)[1].split())
    return x, width


def watch(viewer, slider, *messages):
    """Posts (hwnd, message, wparam, lparam) in order; the thumb's places from then on, in order."""
    args = ["watch", slider, WATCH_MS]
    for m in messages:
        args += list(m)
    rc, out = viewer.driver.run(*args)
    assert rc == 0 and out.split(), (rc, out[-200:])
    return [int(v) for v in out.split()]


def post_when_thumb(viewer, slider, lo, hi, first, then):
    """Posts the messages first, and the messages then as soon as the thumb shows between lo and hi."""
    args = ["thumbthen", slider, lo, hi, int(DEADLINE_S * 1000)]
    for m in first:
        args += list(m)
    args.append("--")
    for m in then:
        args += list(m)
    rc, out = viewer.driver.run(*args)
    assert rc == 0, f"the thumb never showed between {lo} and {hi} (the driver's exit code {rc})"


def assert_stays(before, samples, x, what):
    """The thumb shows at x (within a pixel) from the release on. Only the
    first look may still show where it was before (`before`): the window may
    not have taken the messages yet."""
    after = samples[1:] if samples[0] == before and abs(before - x) > 1 else samples
    assert after, f"{what}: the thumb never moved from {before} to {x}"
    away = [v for v in after if abs(v - x) > 1]
    assert not away, f"{what}: after the release the thumb showed at {after}, not only at {x}"


def mouse(x, y=2):
    return (y << 16) | x


def press_open(viewer):
    """The Open button: the system's Open dialog and its file name box."""
    viewer.press(IDC_BTN_OPEN)
    dialog = wait_for(lambda: next((w for w in viewer.driver.top_windows()
                                    if w[1] == viewer.driver.pid and w[2] and w[4] == "Open"), None),
                      "the Open dialog")[0]
    combo = wait_for(lambda: next((c[0] for c in viewer.driver.children(dialog)
                                   if c[1] == IDC_FILE_NAME and c[2] == "ComboBox"), None), "the file name box")
    return dialog, combo


def open_with_dialog(viewer, path):
    """The Open button, and the system's Open dialog answered with a path."""
    dialog, combo = press_open(viewer)
    assert viewer.driver.run("settext", combo, IDC_FILE_NAME, "Z:" + str(path).replace("/", "\\"))[0] == 0
    viewer.driver.command(dialog, ve.IDOK)
    wait_for(lambda: all(w[0] != dialog or not w[2] for w in viewer.driver.top_windows()), "the Open dialog to close")


def long_path_open(args):
    folder = pathlib.Path(args.work) / "entries"
    folder.mkdir(parents=True, exist_ok=True)
    name = "short_path.exe"
    ve.write_backup(args, str(folder / name), 2, None)
    viewer = ve.start_cms(args, folder)
    try:
        dialog, combo = press_open(viewer)
        # Typed whole, and as a name in the folder the dialog shows.
        for typed in ("Z:\\" + "\\".join(["x" * 50] * 6) + "\\backup.exe", "n" * 300):
            assert viewer.driver.run("settext", combo, IDC_FILE_NAME, typed)[0] == 0
            viewer.driver.command(dialog, ve.IDOK)

            def told():
                assert viewer.process.poll() is None, f"the program ended with exit code {viewer.process.returncode}"
                return next((d for d in viewer.driver.dialogs() if any(TOO_LONG in t for t in d[2])), None)
            box = wait_for(told, f"the message on a path of {len(typed)} characters")
            viewer.driver.command(box[0], ve.IDOK)
            wait_for(lambda: not any(d[0] == box[0] for d in viewer.driver.dialogs()), "the message to close")
            assert any(w[0] == dialog and w[2] for w in viewer.driver.top_windows()), "the Open dialog closed"
        # The dialog goes on: a path it can take opens.
        assert viewer.driver.run("settext", combo, IDC_FILE_NAME, "Z:" + str(folder / name).replace("/", "\\"))[0] == 0
        viewer.driver.command(dialog, ve.IDOK)
        viewer.enter_password(ve.PASSWORD)
        wait_for(lambda: (viewer.title() or "").endswith(name), "the backup to open")
        quit_viewer(viewer)
    finally:
        if viewer.process.poll() is None:
            viewer.process.kill()


def plain_backup(args, path, seconds, day=0):
    """A plain 4-channel recorder backup of the ring model, its clock `day` days on."""
    ctx = mf.Context(os.path.dirname(str(path)), bytes.fromhex(args.salt), args.streams, None)
    backup = bw.Backup(mf.main_header(ctx, None), form="plain", device_type=5)
    base = mf.BASE_TIME
    mf.BASE_TIME = base + day * 86400
    try:
        mf.write_av(ctx, backup, b"NDA`", range(4), sizes={c: mf.MAIN for c in range(4)}, seconds=seconds)
    finally:
        mf.BASE_TIME = base
    return backup.build(str(path), mf.expect(True, 5, 8))


def quit_viewer(viewer):
    ve.unexpected_boxes(viewer)
    viewer.quit()


def own_file_unreadable(args):
    work = pathlib.Path(args.work)
    deep = work
    for i in range(6):
        deep = deep / f"folder_{i}_{'x' * 40}"
    deep.mkdir(parents=True, exist_ok=True)
    exe = deep / "OrvendViewer.exe"
    shutil.copyfile(args.viewer, exe)
    # Beyond the 260 characters the program's own path may take.
    assert len("Z:" + str(exe)) > 260
    viewer = LoggedViewer(args, [str(exe)], str(work / "debug.log"))
    try:
        wait_for(lambda: "normal\n" in viewer.debug_lines(), "the start-up's debug lines")
        assert viewer.status() == "Stop", viewer.status()
        top = display_control(viewer)[1]
        assert top == VIDEO_TOP, f"the idle display control starts at y {top}, in the top strip"
        extra = REPLACEMENT_LINES & set(viewer.debug_lines())
        assert not extra, f"start-up wrote {extra}"

        # A failed open puts the idle display in the same place.
        open_with_dialog(viewer, pathlib.Path(args.fixtures) / "fault_trailer_magic.exe")
        box = viewer.wait_dialog("box", "the damaged backup's message")
        assert ve.DATA_DAMAGED in box[2], box
        # Titled with the program's name, not with what a path cut short ends in.
        assert box[3] == "OrvendViewer", f"the message is titled {box[3]!r}"
        viewer.driver.command(box[0], ve.IDOK)
        wait_for(lambda: "DefaultScreen" in viewer.debug_lines(), "the idle display after the failed open")
        # The version is read from the whole path, however long.
        wait_for(lambda: (viewer.title() or "").startswith(ve.VERSION_TITLE) and "fault" not in viewer.title(),
                 lambda: f"the version title after the failed open, not {viewer.title()!r}")
        assert display_control(viewer)[1] == VIDEO_TOP, display_control(viewer)

        # A backup opened from the Open button plays, and the status line says so.
        watch_status = ve.StatusWatch(viewer)
        try:
            open_with_dialog(viewer, pathlib.Path(args.fixtures) / "main_plain.rmv")
            wait_for(lambda: (viewer.title() or "").endswith("main_plain.rmv"), "the backup to open")
            wait_for(lambda: {"PLAY >", "PAUSE"} & set(watch_status.seen), "the status line to follow playback",
                     DEADLINE_S)
        finally:
            watch_status.stop()
        quit_viewer(viewer)
    finally:
        if viewer.process.poll() is None:
            viewer.process.kill()


def play_after_failed_open(args):
    folder = pathlib.Path(args.work) / "entries"
    folder.mkdir(parents=True, exist_ok=True)
    ve.copy_as_exe(args, folder, "playback_ndap_6s.rmv", "a_channel.exe")
    # No backup at all: the reader refuses it before it knows any model.
    (folder / "b_no_backup.exe").write_bytes(random.Random(7).randbytes(65536))
    viewer = ve.start_cms(args, folder)
    try:
        ve.double_click_entry(viewer, 0)
        wait_for(lambda: (viewer.title() or "").endswith("a_channel.exe"), "the per-channel backup")
        ve.double_click_entry(viewer, 1)

        def failed():
            viewer.answer_boxes()
            return viewer.title() == ve.VERSION_TITLE
        wait_for(failed, "the failed open")
        watch_status = ve.StatusWatch(viewer)
        try:
            viewer.press(ve.IDC_BTN_PLAY)
            wait_for(lambda: (viewer.title() or "").endswith("a_channel.exe"), "Play to open the last backup again",
                     DEADLINE_S)
            wait_for(lambda: "PLAY >" in watch_status.seen, "the backup to play")
        finally:
            watch_status.stop()
        quit_viewer(viewer)
    finally:
        if viewer.process.poll() is None:
            viewer.process.kill()


def open_single(args, name, make):
    folder = pathlib.Path(args.work) / name.split(".")[0]
    folder.mkdir(parents=True, exist_ok=True)
    make(folder / name)
    viewer = ve.start_cms(args, folder)
    watch_status = ve.StatusWatch(viewer)
    try:
        ve.double_click_entry(viewer, 0)
        wait_for(lambda: (viewer.title() or "").endswith(name), f"{name} to open")
        wait_for(lambda: "PLAY >" in watch_status.seen, f"{name} to play")
    finally:
        watch_status.stop()
    return viewer


def slider_release(args):
    viewer = open_single(args, "ring_10s.exe", lambda path: plain_backup(args, path, 10))
    try:
        for label in (IDC_STATIC_START_LABEL, IDC_STATIC_END_LABEL):
            text_width, client_width = map(int, viewer.driver.run("fit", viewer.main, label)[1].split())
            assert 0 < text_width <= client_width, f"label {label}: text {text_width} px in {client_width} px"

        viewer.press(ve.IDC_BTN_PAUSE)
        viewer.wait_status("PAUSE")
        slider = child(viewer, ve.IDC_SLIDER_POS)
        volume = child(viewer, IDC_SLIDER_VOLUME)
        before, width = thumb(viewer, slider)
        here = width * 2 // 3
        samples = watch(viewer, slider, (slider, WM_LBUTTONDOWN, MK_LBUTTON, mouse(here)),
                        (slider, WM_LBUTTONUP, 0, mouse(here)))
        assert_stays(before, samples, here, "position slider released")
        # The status timer may have put the thumb a pixel beside the mouse.
        here = samples[-1]
        samples = watch(viewer, slider, (volume, WM_LBUTTONDOWN, MK_LBUTTON, mouse(10)),
                        (volume, WM_LBUTTONUP, 0, mouse(10)))
        assert_stays(here, samples, here, "volume slider released")
        samples = watch(viewer, slider, (slider, WM_KEYDOWN, VK_RIGHT, 1))
        assert_stays(here, samples, here, "a key on the position slider")

        # Held: playback goes on from the new place, the thumb stays under the mouse.
        viewer.press(ve.IDC_BTN_PLAY)
        viewer.wait_status("PLAY >")
        held = width // 3
        viewer.driver.post(slider, WM_LBUTTONDOWN, MK_LBUTTON, mouse(held))
        first = wait_for(lambda: viewer.start_mark_seconds(), "a start mark while the thumb is held")
        wait_for(lambda: (viewer.start_mark_seconds() or 0) >= first + 2, "playback to move on while the thumb is held")
        x, _ = thumb(viewer, slider)
        viewer.driver.post(slider, WM_LBUTTONUP, 0, mouse(held))
        assert abs(x - held) <= 1, f"the held thumb moved from {held} to {x}"
        quit_viewer(viewer)
    finally:
        if viewer.process.poll() is None:
            viewer.process.kill()


def open_channel_fixture(args, name):
    """The per-channel model's 6-second fixture backup as NAME, playing."""
    fixture = pathlib.Path(args.fixtures) / "playback_ndap_6s.rmv"
    return open_single(args, name, lambda path: shutil.copyfile(fixture, path))


def channel_seek(args):
    viewer = open_channel_fixture(args, "channel.exe")
    try:
        slider = child(viewer, ve.IDC_SLIDER_POS)
        _, width = thumb(viewer, slider)
        there = width * 3 // 4
        samples = watch(viewer, slider, (slider, WM_LBUTTONDOWN, MK_LBUTTON, mouse(there)),
                        (slider, WM_LBUTTONUP, 0, mouse(there)))
        # The first look may show the old place (playback moves it on, so it
        # is not read beforehand); from the release on, playback only moves
        # the thumb forward from the new one.
        after = samples[1:] if samples[0] < there - 1 else samples
        assert after, f"the thumb never moved from {samples[0]}"
        behind = [v for v in after if v < there - 1]
        assert not behind, f"after the release at {there} the thumb showed at {after}"
        quit_viewer(viewer)
    finally:
        if viewer.process.poll() is None:
            viewer.process.kill()


def channel_rewind_seek_play(args):
    viewer = open_channel_fixture(args, "rewind_seek.exe")
    try:
        slider = child(viewer, ve.IDC_SLIDER_POS)
        _, width = thumb(viewer, slider)
        start = wait_for(viewer.start_mark_seconds, "the time of a picture")
        there = width // 10
        rewind = (viewer.main, ve.WM_COMMAND, ve.IDC_BTN_REW, 0)
        click = ((slider, WM_LBUTTONDOWN, MK_LBUTTON, mouse(there)), (slider, WM_LBUTTONUP, 0, mouse(there)))
        play = (viewer.main, ve.WM_COMMAND, ve.IDC_BTN_PLAY, 0)
        # As a quick hand presses them, with Play before any picture of the
        # place clicked (a tenth into the backup) can have been drawn:
        # handled before the slider's seek (which the slider posts), and
        # after it.
        for case in ("all at once", "Play after the seek"):
            wait_for(lambda: (viewer.start_mark_seconds() or start) >= start + 3,
                     f"{case}: play to reach its fourth second")
            if case == "all at once":
                for message in (rewind, *click, play):
                    viewer.driver.post(*message)
            else:
                # Play once the thumb shows the place clicked, before playback
                # from there moves it a twentieth on.
                post_when_thumb(viewer, slider, there - 2, there + width // 20, (rewind, *click), (play,))
            # Played from the place clicked, the pictures pass through the
            # third second on their way to the end; from the old place, they
            # go on from the fourth.
            seen = []

            def at_end():
                shown = viewer.start_mark_seconds()
                if shown is not None and (not seen or seen[-1] != shown):
                    seen.append(shown)
                return shown is not None and shown >= start + 5
            wait_for(at_end, lambda: f"{case}: the pictures to reach the backup's last second; they showed "
                     f"seconds {[t - start for t in seen]}")
            assert start + 2 in seen, \
                f"{case}: after Rewind, the seek and Play the pictures showed seconds {[t - start for t in seen]}"
            # From the start again for the next case.
            viewer.press(ve.IDC_BTN_PLAY)
            wait_for(lambda: (viewer.start_mark_seconds() or start + 5) < start + 3, f"{case}: play from the start")
        quit_viewer(viewer)
    finally:
        if viewer.process.poll() is None:
            viewer.process.kill()

FOUR_GIB = 1 << 32


def sparse_backup(args, path):
    """Two copies of a backup, the second with its clock a day on and its records
    exactly 4 GiB later; a hole between them costs no disk."""
    work = pathlib.Path(path).parent
    first = plain_backup(args, work / "first_half.rmv", 30)
    plain_backup(args, work / "second_half.rmv", 30, day=1)
    a = (work / "first_half.rmv").read_bytes()
    b = (work / "second_half.rmv").read_bytes()
    start = first["header"]["data_start"]
    with open(path, "wb") as f:
        f.write(a)
        f.seek(FOUR_GIB + start)
        f.write(b[start:])
    return start, len(b) - start


def beyond_4gib(args):
    made = {}

    def make(path):
        made["start"], made["length"] = sparse_backup(args, path)
        made["size"] = os.path.getsize(path)

    viewer = open_single(args, "sparse.exe", make)
    try:
        viewer.press(ve.IDC_BTN_PAUSE)
        viewer.wait_status("PAUSE")
        slider = child(viewer, ve.IDC_SLIDER_POS)
        _, width = thumb(viewer, slider)
        # The slider's own mapping (9-pixel thumb, no side margins): the pixel
        # of the middle of the second half.
        target = FOUR_GIB + made["start"] + made["length"] // 2
        span = width - 9
        x = int((target - made["start"]) / (made["size"] - made["start"]) * span) + 4
        before = wait_for(lambda: viewer.start_mark(), "a start mark before the seek")
        viewer.driver.post(slider, WM_LBUTTONDOWN, MK_LBUTTON, mouse(x))
        viewer.driver.post(slider, WM_LBUTTONUP, 0, mouse(x))
        after = wait_for(lambda: (viewer.start_mark() or before) != before and viewer.start_mark(),
                         "the picture at the new place")
        # A picture of the first half means the seek lost the position's top bits.
        assert after.startswith("2024/03/02"), f"the seek showed {after}, from the first half"
        # The mark itself keeps the whole position: the next one, of the same
        # picture, reads the same.
        assert viewer.start_mark() == after
        quit_viewer(viewer)
    finally:
        if viewer.process.poll() is None:
            viewer.process.kill()


SMALL_SCREENS = ((1024, 768), (1366, 728))
# The bottom row, lowest on the window: Open .. Make AVI, the 5 x 4 grid button
# and the "Data start" and "Data end" boxes.
BOTTOM_CONTROLS = tuple(range(1005, 1019)) + (1023, 1098, 1099)


class SmallScreen:
    """An Xvfb of the given size and a copy of the window tests' prefix whose
    desktop shows there; wine_run is a launcher for window_driver and the viewer."""

    def __init__(self, args, width, height):
        self.work = pathlib.Path(args.work) / f"screen_{width}x{height}"
        shutil.rmtree(self.work, ignore_errors=True)
        self.work.mkdir(parents=True)
        build = pathlib.Path(args.wine).resolve().parent
        self.prefix = self.work / "prefix"
        # The prefix of the test display this test was given, which no other test uses meanwhile.
        slot = os.environ.get("VIEWER_DISPLAY_SLOT", "0")
        shutil.copytree(build / "wine" / ("display_prefix" + (f"_{slot}" if slot != "0" else "")), self.prefix,
                        symlinks=True)
        self.xvfb = None
        for _ in range(20):
            number = random.randrange(600, 1000)
            if os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
                continue
            self.xvfb = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", f"{width}x{height}x24",
                                          "-nolisten", "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if wait_for(lambda: self.xvfb.poll() is not None or os.path.exists(f"/tmp/.X11-unix/X{number}"),
                        "the small screen's Xvfb") and self.xvfb.poll() is None:
                break
            self.xvfb = None
        assert self.xvfb, "no free display for the small screen"
        self.wine = self.work / "wine_run.sh"
        self.wine.write_text(
            "#!/usr/bin/env bash\n"
            "[ \"${1:-}\" = --display ] && shift\n"
            f"export WINEARCH=win32 HOME={os.environ.get('HOME')} WINEPREFIX={self.prefix} DISPLAY=:{number}\n"
            "export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' TZ=UTC VIEWER_TEST_DATA=" f"{build}\n"
            "exec wine \"$@\"\n")
        self.wine.chmod(0o755)
        self.args = argparse.Namespace(**vars(args))
        self.args.wine = str(self.wine)

    def close(self):
        subprocess.run([str(self.wine), "wineserver", "-k"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
        self.xvfb.terminate()
        self.xvfb.wait(timeout=30)


def assert_fits(viewer, what):
    """The main window inside the work area, and every control it shows whole inside the window
    (so on the screen, where a click reaches it), the bottom row among them."""
    driver = viewer.driver
    work = tuple(map(int, driver.run("workarea")[1].split()))
    main = tuple(map(int, driver.run("rect", viewer.main)[1].split()))
    assert work[0] <= main[0] and work[1] <= main[1] and main[2] <= work[2] and main[3] <= work[3], \
        f"{what}: the window {main} is not inside the work area {work}"
    shown = {}
    for line in driver.run("tiles", viewer.main)[1].splitlines():
        parts = line.split()
        hwnd, item, visible, rect = parts[0], int(parts[1]), parts[2] == "1", tuple(map(int, parts[3:7]))
        if visible and rect[2] > rect[0] and rect[3] > rect[1]:
            shown[item] = (hwnd, rect)
            assert main[0] <= rect[0] and main[1] <= rect[1] and rect[2] <= main[2] and rect[3] <= main[3], \
                f"{what}: control {item} at {rect} is cut off by the window {main}"
    missing = [item for item in BOTTOM_CONTROLS if item not in shown]
    assert not missing, f"{what}: controls not shown: {missing}"
    print(f"ok   {what}: the window {main} in the work area {work}, {len(shown)} controls whole")


def small_screens(args):
    backup = pathlib.Path(args.work) / "small_screen.exe"
    ve.write_backup(args, str(backup), 20, pathlib.Path(args.viewer).read_bytes())
    for width, height in SMALL_SCREENS:
        screen = SmallScreen(args, width, height)
        try:
            for command_line, what in (([args.viewer], "idle"), ([str(backup)], "playing a backup")):
                viewer = ve.Viewer(screen.args, command_line)
                try:
                    if what == "idle":
                        wait_for(lambda: viewer.status() == "Stop", "the idle window")
                    else:
                        viewer.enter_password(ve.PASSWORD)
                        viewer.wait_status("PLAY >")
                    assert_fits(viewer, f"{width}x{height} {what}")
                    quit_viewer(viewer)
                finally:
                    if viewer.process.poll() is None:
                        viewer.process.kill()
        finally:
            screen.close()


SCENARIOS = {
    "own_file_unreadable": own_file_unreadable,
    "play_after_failed_open": play_after_failed_open,
    "slider_release": slider_release,
    "channel_seek": channel_seek,
    "channel_rewind_seek_play": channel_rewind_seek_play,
    "beyond_4gib": beyond_4gib,
    "long_path_open": long_path_open,
    "small_screens": small_screens,
}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("scenario", choices=sorted(SCENARIOS))
    for option in ("--viewer", "--driver", "--wine", "--salt", "--streams", "--work", "--documents",
                   "--fixtures"):
        ap.add_argument(option, required=True)
    args = ap.parse_args()
    pathlib.Path(args.work).mkdir(parents=True, exist_ok=True)
    SCENARIOS[args.scenario](args)


if __name__ == "__main__":
    main()
