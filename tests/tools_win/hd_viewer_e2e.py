#!/usr/bin/env python3
"""The high-definition viewer program end to end under Wine on the test display.

Starts the real TessalyHD.exe (alone, or as self-playing backups made from it by the fixture
writer) and drives it by window messages through window_driver.exe, reusing viewer_e2e's driver
and waits. What a tile shows is read as its window text: the caption of the last picture it drew
("CH1  2024/03/01 12:00:00\\nEntrance "), empty while it has drawn none.

    hd_viewer_e2e.py single_instance --viewer EXE --driver EXE --wine RUN --salt HEX --streams DIR
                                     --work DIR --documents DIR
    hd_viewer_e2e.py protected       (the same options)
    hd_viewer_e2e.py refused_files   (the same options; likewise shrunk_tiles, start_together,
                                     exit_modal, panel_and_full, handover_over_box,
                                     handover_no_answer, long_path_open, exit_sound_stalled)
    hd_viewer_e2e.py size --viewer EXE

single_instance: the program started with no backup appended shows its empty grid and no message
box, and refuses play and capture;
an 8-channel self-playing backup started then hands its path to it and ends without a window of
its own; the first shows the 8 channels in 9 tiles and comes to the front. Malformed WM_COPYDATA
(odd size, unterminated, oversized) changes nothing; a 1-channel backup under a 259-character path
handed over whole opens in one tile. Back on the 8 channels: the layout pages, the single view and
its return, layout and channel numbers out of range, Enter, Escape and Space, full screen and back,
a still capture of the picture area, Exit.

protected: a password-protected backup asks for its password; a second instance started while the
dialog is up hands over its path and ends at once; a wrong password gives one "Invalid Password"
box, the right one opens the backup, and the handed-over backup is opened after it.

startup_handover: a backup handed over to a freshly started viewer is not replaced by the viewer's
start-up open of its own file, however the two meet: the start-up timer's tick arriving after the
hand-over (posted here, so the order does not depend on how fast Wine starts the driver) leaves the
handed-over backup playing.

pictures: a 4-channel self-playing backup with a different picture on every channel, in the
default drawing path (under Wine: GDI). While it plays Wine reports no failed copy to the screen;
paused, an X screenshot of every tile, and the program's own still capture, match the host ffmpeg's decode of
that tile's channel at the position its caption shows (PSNR, caption rows left out), and match it
better than any other channel's pictures.

pictures_no_d3d: the same, run as on a Windows without Direct3D 9 and its font library: presents
into child windows taken as shown (the Windows answer) and d3d9.dll and d3dx9_43.dll disabled. The
program must start, say for every tile that it draws through GDI, and show the same pictures.

refused_files: files handed over that are no backup are said: a "File Read Fail" box for an "MZ"
file that ends before the header search's first block, the format box (top-most) for one that runs past the
search's limit, and the " Undefined File Type " popup for the plain program itself and for a path
that no longer exists; the plain program's start-up look at its own file says nothing. While the
"File Read Fail" box is up again, a copy of the program started with a backup hands it to the main
window, not to the box (which bears the same title): that copy ends, and once the box is answered
the backup it handed over plays.

shrunk_tiles: a 4-channel backup, paused; a double click on tile 1 twice, Layout 1 then Layout 4, a
channel alone then Layout 4, full screen then Escape: after each, every tile on the screen matches
its own channel's decode (PSNR) at its size of then, the tiles that shrank included.

start_together: two self-playing backups started 0, 0.05 and 0.1 s apart, in both orders: one
process ends (exit code 0), exactly one viewer remains, and it shows the backup of the one that
ended.

exit_modal: Exit, and closing the main window, while the password dialog is up, while the
conversion dialog exports four channels, while an "Invalid Password", "File Read Fail" or format
box is up and while the FILE OPEN dialog is up: the process ends with exit code 0, and an export's
files are closed whole as STOP closes them.

handover_over_box: FILE OPEN of a file that is no backup leaves "File Read Fail" up; a copy started
with a backup then hands it over: the box stays visible above the main window, and once it is
answered the window takes input and plays the backup handed over.

handover_no_answer: the running viewer's process stopped (it answers nothing), a copy started with a
backup does not wait for it for ever: it shows its backup in a viewer of its own.

exit_sound_stalled: a backup plays its sound into a sound server of the test's own, which is then
stopped (it answers nothing); Exit ends the program with exit code 0 while the server is still
stopped, its log saying that the sound device's close was left to end on its own, and a copy started
once the window went shows its own window meanwhile.

panel_and_full: "Backward Play" is drawn whole inside the play-state box (its last letter, the only
one reaching below the line, is there and nothing runs into the box's edge); in full screen the
title buttons are hidden, the Full Screen command given again changes nothing, and Escape returns.

long_path_open: a path of more than 259 characters typed into FILE OPEN's dialog is refused with
a message and the program goes on; the dialog then opens a backup of a shorter path.

stress [--seed N] [--actions N]: (defaults: HD_STRESS_SEED or 27, HD_STRESS_ACTIONS or 300) seeded
random actions (play modes, seeks, layouts and their pages,
single view, channel selection, still captures, tool tips under the mouse, full screen, resizes,
hand-overs by WM_COPYDATA and now and then by a second instance) with a liveness check after every
action: the window must answer a sent message. At the end the backup handed over last still plays
and Exit ends the program. A failure names the seed and the actions so far.

size: the program stays within the sizes a self-playing backup's program part may have.
"""

import argparse
import os
import pathlib
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools" / "fixtures"))
sys.path.insert(0, str(ROOT / "tests" / "tools_win"))

import hd_conversion_e2e  # noqa: E402
import hd_fixtures  # noqa: E402
import make_fixtures as mf  # noqa: E402
import streams  # noqa: E402
import viewer_e2e  # noqa: E402
import viewer_export_e2e  # noqa: E402
from viewer_e2e import IDOK, wait_for  # noqa: E402

TITLE = "TessalyHD"
PASSWORD = "1234"
WRONG_PASSWORD = "0000"
# The reader looks for a self-playing backup's header from 2 MiB on, up to 5 MiB: the program
# must end inside that window, on the 32-byte grid of the search (a last block cut short by the
# end of the file is a read failure, with a message box).
MIN_PROGRAM_SIZE = 0x200000
MAX_PROGRAM_SIZE = 0x500000 - 32
IDC_EDIT_PASSWORD = 1027
IDC_BTN_MSG_OK = 1022  # the message popup's OK
IDC_BTN_QUIT = 1012
WM_NULL = 0x0000
WM_TIMER = 0x0113
TIMER_EXECUTIVE_DATA = 1001
WM_SET_LAYOUT = 2024
WM_PLAY_MODE = 2025
PLAYMODE_PAUSE = 3
PLAYMODE_PLAY = 4
PLAYMODE_PLAYR = 2
PLAYMODE_END_POS = 8
WM_SINGLE_CHANNEL = 2027
WM_CAPTURE_SCREEN = 2028
WM_TOGGLE_SINGLE = 2029
WM_SELECT_CHANNEL = 2030
WM_WINDOW_MODE = 2026
WM_KEYDOWN = 0x0100
VK_RETURN, VK_ESCAPE, VK_SPACE = 0x0D, 0x1B, 0x20
WINDOW_MODE_FULLSCREEN = 2
WINDOW_MODE_MAXIMIZED = 1
WM_SEEK_POSITION = 2031
PLAYMODES = range(0, 9)  # RR .. FF, then go-to-start and go-to-end
# The title buttons whose tool tips the mouse shows: maximise, minimise is left out (an iconic
# window has no tiles to stress), exit, full screen.
TITLE_BUTTONS = (1028, 1012, 1011)
COPYDATA_OPEN_PATH = 1
MAX_PATH_CHARS = 260
# The picture area of the 1280 x 720 window the test display's screen gets.
PICTURE_AREA = (1078, 630)
TILES = 16
# The tiles are plain windows of the window layer's class; the panels beside them are dialogs.
TILE_CLASS = "AfxLayerWnd"
TILE_LINE = re.compile(r'^(0x[0-9a-f]+) (-?\d+) ([01]) (-?\d+) (-?\d+) (-?\d+) (-?\d+) "((?:[^"\\]|\\.)*)" '
                       r'"((?:[^"\\]|\\.)*)"$')


class HdViewer:
    """One TessalyHD process and its main window."""

    def __init__(self, args, exe, stderr=subprocess.DEVNULL, env=None):
        self.driver = viewer_e2e.Driver(args.wine, args.driver)
        self.boxes = []
        old = self.pids()
        self.process = subprocess.Popen([args.wine, "--display", exe], stdout=subprocess.DEVNULL,
                                        stderr=stderr, env=env)
        self.main = wait_for(lambda: self.find_main(old), "the main window")

    def pids(self):
        return {pid for _, pid, _, _, title in self.driver.top_windows() if title == TITLE}

    def find_main(self, old):
        for hwnd, pid, visible, _, title in self.driver.top_windows():
            if title == TITLE and visible and pid not in old:
                self.driver.pid = pid
                return hwnd
        return None

    def dialogs(self):
        """The program's visible dialogs other than its main window: (hwnd, kind, static texts); kind
        is "password", "popup" (the program's own message popup) or "box" (a message box)."""
        found = []
        for hwnd, pid, visible, _, title in self.driver.top_windows():
            if pid != self.driver.pid or not visible or hwnd == self.main:
                continue
            kids = self.driver.children(hwnd)
            ids = {k[1] for k in kids}
            kind = "password" if IDC_EDIT_PASSWORD in ids else "popup" if IDC_BTN_MSG_OK in ids else "box"
            found.append((hwnd, kind, [k[3] for k in kids if k[2] == "Static"]))
        return found

    def boxes_now(self):
        return [d for d in self.dialogs() if d[1] == "box"]

    def tiles(self):
        """The tiles by index: (visible, (left, top, right, bottom), caption)."""
        rows = {}
        for line in self.driver.run("tiles", self.main)[1].splitlines():
            m = TILE_LINE.match(line)
            if m and viewer_e2e.unquote(m.group(8)) == TILE_CLASS and 0 <= int(m.group(2)) < TILES:
                rect = tuple(int(m.group(i)) for i in range(4, 8))
                rows[int(m.group(2))] = (m.group(3) == "1", rect, viewer_e2e.unquote(m.group(9)))
        return rows

    def visible_tiles(self):
        return sorted(i for i, t in self.tiles().items() if t[0])

    def wait_channels(self, channels, tiles, what):
        """Waits until exactly `tiles` are visible and the channels among them show pictures."""
        def shown():
            rows = self.tiles()
            visible = sorted(i for i, t in rows.items() if t[0])
            drawn = all(rows[c][2].startswith("CH%-2d " % (c + 1)) for c in channels if c in rows)
            return visible == sorted(tiles) and drawn and rows
        return wait_for(shown, what)

    def wait_visible(self, tiles, what):
        return wait_for(lambda: self.visible_tiles() == sorted(tiles), what)

    def post(self, message, wparam, lparam=0):
        self.driver.post(self.main, message, wparam, lparam)

    def answers(self):
        """The window has handled everything posted before: a sent message comes back."""
        rc, out = self.driver.run("send", self.main, WM_NULL, 0, 0)
        return rc == 0

    def send(self, message, wparam, lparam=0):
        """(rc, output) of a message sent to the main window, sent again until it is answered: on a
        busy machine the window may not answer within the driver's 5 s, and a window that never
        answers fails the wait. Only for messages that may be handled twice."""
        return wait_for(lambda: (lambda r: r if r[0] == 0 else None)(
            self.driver.run("send", self.main, message, wparam, lparam)), f"an answer to message {message}")

    def enter_password(self, password):
        hwnd = wait_for(lambda: next((d[0] for d in self.dialogs() if d[1] == "password"), None),
                        "the password dialog")
        self.driver.run("settext", hwnd, IDC_EDIT_PASSWORD, password)
        self.driver.command(hwnd, IDOK)
        wait_for(lambda: all(d[0] != hwnd for d in self.dialogs()), "the password dialog to close")

    def assert_no_boxes(self, what):
        boxes = self.boxes_now()
        assert not boxes, f"{what}: unexpected message boxes {boxes}"

    def quit(self):
        self.driver.command(self.main, IDC_BTN_QUIT)
        code = wait_for(lambda: self.process.poll() is not None and ("exit", self.process.returncode),
                        "the program to end")
        assert code[1] == 0, f"exit code {code[1]}"

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()


def prepare(args):
    """The scenario's work folder, the fixture writer's context, and the plain program copied into
    the folder (started with no backup appended)."""
    work = pathlib.Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    program = pathlib.Path(args.viewer).read_bytes()
    alone = work / "TessalyHD.exe"
    alone.write_bytes(program)
    return work, mf.Context(str(work), bytes.fromhex(args.salt), args.streams, program), alone


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def second_instance(args, viewer, exe):
    """Starts exe while viewer runs: it must hand over and end without a window of its own."""
    process = subprocess.Popen([args.wine, "--display", exe], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    own = []

    def ended():
        own.extend(w for w in viewer.driver.top_windows()
                   if w[4] == TITLE and w[2] and w[1] != viewer.driver.pid)
        return process.poll() is not None
    wait_for(ended, "the second instance to end")
    assert process.returncode == 0, f"second instance exit code {process.returncode}"
    assert not own, f"the second instance showed a window: {own}"


def read_bmp_header(path):
    data = pathlib.Path(path).read_bytes()
    magic, size, _, offset, header, width, height, planes, bits, compression, image = \
        struct.unpack_from("<2sIIIIiiHHII", data, 0)
    return data, dict(magic=magic, size=size, offset=offset, header=header, width=width, height=height,
                      planes=planes, bits=bits, compression=compression, image=image)


def check_capture(viewer, documents, since):
    folders = [pathlib.Path(documents) / "CMS" / "Capture", pathlib.Path(documents) / "Documents" / "CMS" / "Capture"]

    def new_file():
        for folder in folders:
            for f in folder.glob("Viewer_*.bmp") if folder.is_dir() else []:
                if f.stat().st_mtime >= since - 2 and f.stat().st_size > 54:
                    return f
        return None
    rc, out = viewer.send(WM_CAPTURE_SCREEN, 0)
    assert rc == 0 and out.strip() == "0", ("the capture failed", rc, out)
    found = wait_for(new_file, "the capture file")
    name = found.name
    assert len(name) == len("Viewer_2024_03_01_12_00_00_0000.bmp") and name.count("_") == 7, name
    data, h = read_bmp_header(found)
    width, height = PICTURE_AREA
    stride = (width * 3 + 3) & ~3
    assert (h["magic"], h["offset"], h["header"], h["planes"], h["bits"], h["compression"]) == \
        (b"BM", 54, 40, 1, 24, 0), h
    assert (h["width"], h["height"]) == (width, height), h
    assert h["image"] == stride * height and h["size"] == h["image"] + 54 == len(data), h
    print(f"ok   capture {name}: {width}x{height}, rows of {stride} bytes")


def single_instance(args):
    work, ctx, alone = prepare(args)
    eight = work / "hd_8ch.exe"
    hd_fixtures.hd_self_playing(ctx, str(eight), 8, 121, seconds=20)
    # A 1-channel backup whose Windows path is exactly 259 characters: only a path handed over
    # whole names it.
    prefix = windows_path(work / "long") + "\\"
    name = "hd_1ch.exe"
    filler = MAX_PATH_CHARS - 1 - len(prefix) - len(name) - 1
    assert filler > 0, "work folder too deep for a 259-character path"
    long_dir = work / "long" / ("d" * filler)
    long_dir.mkdir(parents=True, exist_ok=True)
    one = long_dir / name
    hd_fixtures.hd_self_playing(ctx, str(one), 1, 999, seconds=20)
    assert len(windows_path(one)) == MAX_PATH_CHARS - 1, len(windows_path(one))

    viewer = HdViewer(args, str(alone))
    try:
        # Nothing appended: the empty 2 x 2 grid of the engine's first four channels.
        viewer.wait_visible([0, 1, 2, 3], "the empty grid")
        # Without a backup, play and capture refuse (1); their notice is the popup, which closes
        # itself after two seconds, too soon to be looked for reliably.
        for message, wparam in ((WM_PLAY_MODE, PLAYMODE_PLAY), (WM_CAPTURE_SCREEN, 0)):
            rc, out = viewer.send(message, wparam)
            assert rc == 0 and out.strip() == "1", (message, rc, out)
        # Starting the second process takes Wine a second or more, long after the 200 ms
        # timer has opened the program's own file: a message box of that open would be up.
        second_instance(args, viewer, str(eight))
        viewer.wait_channels(range(8), range(9), "8 channels in 9 tiles")
        viewer.assert_no_boxes("start-up and hand-over")
        rc, out = viewer.driver.run("foreground")
        assert rc == 0 and out.split()[0] == viewer.main, f"foreground {out!r}, main window {viewer.main}"
        captions = {i: t[2] for i, t in viewer.tiles().items()}
        assert captions[0].endswith("\nEntrance ") and captions[7].endswith("\nOffice "), captions
        assert captions[8] == "", "the ninth tile has no channel to draw"

        # Malformed hand-overs: odd size, no terminator, more than a Windows path.
        path = windows_path(one)
        for data, nbytes in ((COPYDATA_OPEN_PATH, 2 * len(path) + 1), (COPYDATA_OPEN_PATH, 2 * len(path)),
                             (COPYDATA_OPEN_PATH, 2 * MAX_PATH_CHARS + 2), (7, 2 * MAX_PATH_CHARS)):
            rc, _ = viewer.driver.run("copydata", viewer.main, data, nbytes, path)
            assert rc == 0, "the window must answer a refused hand-over"
        assert viewer.answers()
        viewer.wait_channels(range(8), range(9), "the 8 channels still")

        # The whole 259-character path, in the 520 bytes a second instance sends.
        rc, _ = viewer.driver.run("copydata", viewer.main, COPYDATA_OPEN_PATH, 2 * MAX_PATH_CHARS, path)
        assert rc == 0
        viewer.wait_channels([0], [0], "the 1-channel backup under the long path")
        # The tiles the 8 channels drew on are idle now: their captions went with their pictures,
        # from their window texts too.
        stale = {i: t[2] for i, t in viewer.tiles().items() if i > 0 and t[2]}
        assert not stale, f"idle tiles keep the previous backup's captions: {stale}"
        full = viewer.tiles()[0][1]
        assert (full[2] - full[0], full[3] - full[1]) == PICTURE_AREA, full
        # Layouts and channels outside what is served change nothing.
        for message, value in ((WM_SET_LAYOUT, 4), (WM_SET_LAYOUT, 5), (WM_SINGLE_CHANNEL, 99),
                               (WM_TOGGLE_SINGLE, 99), (WM_SELECT_CHANNEL, 99), (WM_TOGGLE_SINGLE, 0)):
            viewer.post(message, value)
        assert viewer.answers()
        assert viewer.visible_tiles() == [0], viewer.visible_tiles()

        # Back to the 8 channels, by a second instance again.
        second_instance(args, viewer, str(eight))
        viewer.wait_channels(range(8), range(9), "the 8 channels again")
        # Layout 4 pages through 0, 4 and 8; the last page wraps round to 0, 1 and 2.
        for expected in ([0, 1, 2, 3], [4, 5, 6, 7], [0, 1, 2, 8]):
            viewer.post(WM_SET_LAYOUT, 4)
            viewer.wait_visible(expected, f"the page {expected}")
        viewer.post(WM_SET_LAYOUT, 5)
        viewer.post(WM_SINGLE_CHANNEL, 99)
        assert viewer.answers()
        assert viewer.visible_tiles() == [0, 1, 2, 8]
        # Channel 6 alone, full size; a double click's toggle returns to its page of 4.
        viewer.post(WM_SINGLE_CHANNEL, 5)
        viewer.wait_visible([5], "channel 6 alone")
        viewer.post(WM_TOGGLE_SINGLE, 5)
        viewer.wait_visible([4, 5, 6, 7], "the page of channel 6")
        viewer.post(WM_SET_LAYOUT, 9)
        viewer.wait_channels(range(8), range(9), "the 3 x 3 grid")

        # Enter, Escape and Space neither close the window nor press a button.
        for key in (VK_RETURN, VK_ESCAPE, VK_SPACE):
            viewer.post(WM_KEYDOWN, key, 1)
        assert viewer.answers() and viewer.process.poll() is None
        normal = viewer_e2e.rect_of(viewer.driver, viewer.main)
        cell = viewer.tiles()[0][1]
        # Full screen: the grid fills the whole screen from its corner; Escape comes back.
        viewer.post(WM_WINDOW_MODE, WINDOW_MODE_FULLSCREEN)
        screen = wait_for(lambda: (lambda r: r[0] == 0 and r[1] == 0 and r[2] > normal[2] and r)(
            viewer_e2e.rect_of(viewer.driver, viewer.main)), "the full screen")
        wait_for(lambda: viewer.tiles()[0][1] == (0, 0, screen[2] // 3, screen[3] // 3), "the grid over the screen")
        viewer.post(WM_KEYDOWN, VK_ESCAPE, 1)
        wait_for(lambda: viewer_e2e.rect_of(viewer.driver, viewer.main) == normal,
                 lambda: f"the normal window again at {normal}, not {viewer_e2e.rect_of(viewer.driver, viewer.main)}")
        wait_for(lambda: viewer.tiles()[0][1] == cell, "the grid in the picture area again")

        check_capture(viewer, args.documents, time.time())
        viewer.assert_no_boxes("the whole run")
        viewer.quit()
    finally:
        viewer.kill()


def startup_handover(args):
    work, ctx, alone = prepare(args)
    eight = work / "hd_8ch.exe"
    hd_fixtures.hd_self_playing(ctx, str(eight), 8, 121, seconds=20)

    viewer = HdViewer(args, str(alone))
    try:
        rc, _ = viewer.driver.run("copydata", viewer.main, COPYDATA_OPEN_PATH, 2 * MAX_PATH_CHARS,
                                  windows_path(eight))
        assert rc == 0
        viewer.wait_channels(range(8), range(9), "the handed-over backup")
        # Posted messages are handled in order (a sent one may overtake them): once the layout
        # posted behind the tick shows, the tick has been handled.
        viewer.post(WM_TIMER, TIMER_EXECUTIVE_DATA)
        viewer.post(WM_SET_LAYOUT, 4)
        viewer.wait_visible([0, 1, 2, 3], "the layout posted behind the start-up tick")
        viewer.wait_channels(range(4), range(4), "the handed-over backup after the start-up tick")
        # Play answers 0 with a backup open, 1 (" NOT FILE OPEN  ") without.
        rc, out = viewer.send(WM_PLAY_MODE, PLAYMODE_PLAY)
        assert rc == 0 and out.strip() == "0", ("play after the hand-over", rc, out)
        viewer.assert_no_boxes("start-up hand-over")
        viewer.quit()
    finally:
        viewer.kill()


def host_backtraces(path):
    """Every thread's backtrace of the host processes running the program at `path` (gdb), to tell
    where a program that no longer answers waits; empty without gdb."""
    gdb = shutil.which("gdb")
    if not gdb:
        return ""
    out = []
    for entry in pathlib.Path("/proc").iterdir():
        try:
            argv0 = (entry / "cmdline").read_bytes().split(b"\0")[0].replace(b"\\", b"/") \
                if entry.name.isdigit() else b""
            if argv0 == str(path).encode():
                done = subprocess.run([gdb, "-p", entry.name, "-batch", "-ex", "thread apply all bt 25"],
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
                out.append(done.stdout.decode("utf-8", "replace"))
        except (OSError, subprocess.TimeoutExpired):
            continue
    return "\n".join(out)


def stress(args):
    """Seeded random actions with a liveness check after each; see the module's text."""
    work, ctx, alone = prepare(args)
    backups = [(work / "hd_8ch.exe", 8, 121), (work / "hd_4ch.exe", 4, 120)]
    for path, channels, code in backups:
        hd_fixtures.hd_self_playing(ctx, str(path), channels, code, seconds=20, audio=(0,))
    sizes = {path: os.path.getsize(path) for path, _, _ in backups}
    captures = [pathlib.Path(args.documents) / "CMS" / "Capture",
                pathlib.Path(args.documents) / "Documents" / "CMS" / "Capture"]
    captures_before = {f for d in captures if d.is_dir() for f in d.glob("Viewer_*.bmp")}

    rng = random.Random(args.seed)
    viewer = HdViewer(args, str(alone))
    shown = backups[0]
    done = []

    def hand_over(backup, by_process=False):
        nonlocal shown
        shown = backup
        if by_process:
            second_instance(args, viewer, str(backup[0]))
            return "second instance %s" % backup[0].name
        rc, _ = viewer.driver.run("copydata", viewer.main, COPYDATA_OPEN_PATH, 2 * MAX_PATH_CHARS,
                                  windows_path(backup[0]))
        assert rc == 0, "the hand-over got no answer"
        return "hand-over %s" % backup[0].name

    def tool_tip():
        kids = {int(k[1]): k[0] for k in viewer.driver.children(viewer.main)}
        button = rng.choice(TITLE_BUTTONS)
        if button not in kids:
            return "tool tip: no button %d" % button
        r = viewer_e2e.rect_of(viewer.driver, kids[button])
        x, y = (r[0] + r[2]) // 2, (r[1] + r[3]) // 2
        subprocess.run(["xdotool", "mousemove", str(x), str(y)], env=dict(os.environ, DISPLAY=args.display),
                       check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return "tool tip %d at %d,%d" % (button, x, y)

    def resize():
        kind = rng.randrange(4)
        if kind == 0:
            viewer.post(WM_WINDOW_MODE, WINDOW_MODE_FULLSCREEN)
            return "full screen"
        if kind == 1:
            viewer.post(WM_WINDOW_MODE, WINDOW_MODE_MAXIMIZED)
            return "maximise"
        if kind == 2:
            viewer.post(WM_KEYDOWN, VK_ESCAPE, 1)
            return "escape"
        w, h = rng.randrange(700, 1280), rng.randrange(500, 720)
        viewer.driver.run("move", viewer.main, rng.randrange(0, 200), rng.randrange(0, 100), w, h)
        return "move to %dx%d" % (w, h)

    actions = [
        (6, lambda: (viewer.post(WM_PLAY_MODE, m := rng.choice(PLAYMODES)), "play mode %d" % m)[1]),
        (4, lambda: (viewer.post(WM_SEEK_POSITION, p := rng.randrange(0, sizes[shown[0]]) & ~31,
                                 k := rng.randrange(2)), "seek %d kind %d" % (p, k))[1]),
        (4, lambda: (viewer.post(WM_SET_LAYOUT, n := rng.choice((1, 4, 9, 16))), "layout %d" % n)[1]),
        (2, lambda: (viewer.post(WM_SINGLE_CHANNEL, c := rng.randrange(shown[1])), "single %d" % c)[1]),
        (2, lambda: (viewer.post(WM_TOGGLE_SINGLE, c := rng.randrange(shown[1])), "toggle %d" % c)[1]),
        (1, lambda: (viewer.post(WM_SELECT_CHANNEL, c := rng.randrange(shown[1]), 1), "select %d" % c)[1]),
        (1, lambda: (viewer.post(WM_CAPTURE_SCREEN, 0), "capture")[1]),
        (2, tool_tip),
        (2, resize),
        (2, lambda: hand_over(rng.choice(backups))),
        (0.1, lambda: hand_over(rng.choice(backups), by_process=True)),
    ]
    weights = [w for w, _ in actions]
    try:
        hand_over(backups[0])
        viewer.wait_channels(range(8), range(9), "the first backup")
        for n in range(args.actions):
            what = rng.choices(actions, weights)[0][1]()
            done.append(what)
            try:
                wait_for(viewer.answers, lambda: "an answer after action %d (%s), seed %d; the last ones: %s"
                         % (n, what, args.seed, done[-8:]))
            except AssertionError:
                print(host_backtraces(alone), flush=True)
                raise
            assert viewer.process.poll() is None, f"the program ended after action {n} ({what}), seed {args.seed}"
        print(f"ok   {args.actions} actions, seed {args.seed}")
        # The backup handed over last still plays: back to the normal window and its full grid.
        viewer.post(WM_KEYDOWN, VK_ESCAPE, 1)
        hand_over(shown)
        # The backup's own grid: 3 x 3 for 8 channels, 2 x 2 for 4.
        grid = 9 if shown[1] > 4 else 4
        viewer.post(WM_PLAY_MODE, PLAYMODE_PLAY)
        viewer.wait_channels(range(shown[1]), range(grid), f"{shown[0].name} playing after the actions")
        viewer.assert_no_boxes(f"the stress run, seed {args.seed}")
        viewer.quit()
    finally:
        viewer.kill()
        for d in captures:
            for f in d.glob("Viewer_*.bmp") if d.is_dir() else []:
                if f not in captures_before:
                    f.unlink()


def protected(args):
    work, ctx, _ = prepare(args)
    locked = work / "hd_protected.exe"
    hd_fixtures.hd_self_playing(ctx, str(locked), 4, 120, password=PASSWORD, seconds=20, audio=(0,))
    eight = work / "hd_8ch.exe"
    hd_fixtures.hd_self_playing(ctx, str(eight), 8, 121, seconds=20)

    viewer = HdViewer(args, str(locked))
    try:
        wait_for(lambda: any(d[1] == "password" for d in viewer.dialogs()), "the password dialog")
        # The open waits for its password: the hand-over is taken and kept for after it, so the
        # second instance is not held up.
        second_instance(args, viewer, str(eight))
        assert [d[1] for d in viewer.dialogs()] == ["password"], viewer.dialogs()

        viewer.enter_password(WRONG_PASSWORD)
        box = wait_for(lambda: next(iter(viewer.boxes_now()), None), "the Invalid Password box")
        assert "Invalid Password" in box[2], box
        viewer.driver.command(box[0], IDOK)
        viewer.enter_password(PASSWORD)
        # The protected backup opened, then the one handed over while it asked: no second
        # password dialog (that backup has none), no other box.
        viewer.wait_channels(range(8), range(9), "the handed-over backup after the protected one")
        assert not viewer.dialogs(), viewer.dialogs()
        viewer.quit()
    finally:
        viewer.kill()


# Rows at the top of a tile's picture left out of the comparison: the caption's two lines.
CAPTION_ROWS = 45
# A tile against the host decode of its own channel at the position shown: two scalers (the
# viewer's, ffmpeg's bilinear) and a frame or so of difference between channels paused at once
# stay well above this; a blank, grey or black tile, or another channel's picture, stays below.
MIN_TILE_PSNR = 22.0
# Its own channel must match better than any other channel by this much.
MIN_PSNR_MARGIN = 3.0
FPS = streams.FPS
X_COPY_AREA = 62
PSNR_LINE = re.compile(r"n:(\d+) .*psnr_avg:(inf|[0-9.]+)")


def psnr_by_frame(stream, image, x, y, width, height):
    """PSNR of the width x height area of image at (x, y), caption rows left out, against every
    picture of the stream scaled to that size: [(picture index from 0, dB)]."""
    keep = height - CAPTION_ROWS
    with tempfile.TemporaryDirectory() as folder:
        stats = os.path.join(folder, "psnr.log")
        graph = (f"[0:v]scale={width}:{height}:flags=bilinear,crop={width}:{keep}:0:{CAPTION_ROWS},format=rgb24[ref];"
                 f"[1:v]crop={width}:{keep}:{x}:{y + CAPTION_ROWS},format=rgb24[shot];"
                 f"[ref][shot]psnr=stats_file={stats}:shortest=1")
        subprocess.run(["ffmpeg", "-v", "error", "-i", stream, "-loop", "1", "-i", str(image), "-lavfi", graph,
                        "-f", "null", "-"], check=True)
        found = []
        for line in pathlib.Path(stats).read_text().splitlines():
            m = PSNR_LINE.search(line)
            if m:
                found.append((int(m.group(1)) - 1, 99.0 if m.group(2) == "inf" else float(m.group(2))))
        return found


def caption_second(caption):
    """The second of the recording a tile's caption shows ("CH1  2024/03/01 12:00:05\\n...")."""
    m = re.match(r"CH\d+ +\d{4}/\d\d/\d\d \d\d:(\d\d):(\d\d)", caption)
    assert m, caption
    return int(m.group(1)) * 60 + int(m.group(2))


def check_tiles(image, origin, tiles, sources, what, against_others=True):
    """Each tile's picture area in image (origin: the image's top-left on the screen) against the
    channels' decodes (against_others False: against its own channel's only)."""
    for channel, (visible, rect, caption) in sorted(tiles.items()):
        # The tile's border, then the one-pixel frame its presenter draws.
        x, y = rect[0] + 2 - origin[0], rect[1] + 2 - origin[1]
        width, height = rect[2] - rect[0] - 4, rect[3] - rect[1] - 4
        best = {}
        for source_channel, stream in sources.items():
            if against_others or source_channel == channel:
                best[source_channel] = max(psnr_by_frame(stream, image, x, y, width, height), key=lambda f: f[1])
        own_index, own_db = best[channel]
        other_db = max((db for c, (_, db) in best.items() if c != channel), default=0.0)
        second = caption_second(caption)
        print(f"ok   {what} tile {channel}: {own_db:.1f} dB at picture {own_index} (caption second {second}), "
              f"best other channel {other_db:.1f} dB")
        assert own_db >= MIN_TILE_PSNR, f"{what}: tile {channel} shows {own_db:.1f} dB of its channel"
        if against_others:
            assert own_db >= other_db + MIN_PSNR_MARGIN, f"{what}: tile {channel} looks like another channel"
        assert abs(own_index // FPS - second) <= 1, \
            f"{what}: tile {channel} shows picture {own_index}, its caption says second {second}"


def screen_area(display, rect):
    """The raw RGB bytes of a rectangle of the X screen."""
    geometry = f"{rect[2] - rect[0]}x{rect[3] - rect[1]}+{rect[0]}+{rect[1]}"
    return subprocess.run(["import", "-display", display, "-window", "root", "-crop", geometry, "rgb:-"],
                          stdout=subprocess.PIPE, check=True).stdout


def new_capture(viewer, documents, since):
    folders = [pathlib.Path(documents) / "CMS" / "Capture", pathlib.Path(documents) / "Documents" / "CMS" / "Capture"]

    def found():
        for folder in folders:
            for f in folder.glob("Viewer_*.bmp") if folder.is_dir() else []:
                if f.stat().st_mtime >= since - 2 and f.stat().st_size > 54:
                    return f
        return None
    rc, out = viewer.driver.run("send", viewer.main, WM_CAPTURE_SCREEN, 0, 0)
    assert rc == 0 and out.strip() == "0", ("the capture failed", rc, out)
    return wait_for(found, "the capture file")


# What a tile says when it falls back from Direct3D to GDI (a debug line, which Wine's "warn+seh"
# channel shows).
GDI_FALLBACK = re.compile(r"Tile (\d+) draws through GDI: the Direct3D presenter cannot be made")


def pictures_no_d3d(args):
    pictures(args, without_direct3d=True)


def pictures(args, without_direct3d=False):
    work, ctx, _ = prepare(args)
    backup = work / "hd_4ch.exe"
    seconds = 8
    hd_fixtures.hd_self_playing(ctx, str(backup), 4, 120, seconds=seconds, audio=(0,))
    # The same cached streams the backup was made of: channel n shows source n.
    sources = {ch: streams.h264(args.streams, ch, hd_fixtures.SUB[0], hd_fixtures.SUB[1], seconds)
               for ch in range(4)}
    display = os.environ["VIEWER_TEST_DISPLAY"]
    env = dict(os.environ)
    # Wine's X driver traced: it reports every X protocol error there, also those it goes on
    # from without a word (a present into a child window: BadDrawable on CopyArea).
    env["VIEWER_WINEDEBUG"] = "-all,trace+x11drv"
    if without_direct3d:
        # Windows' drawing path, made to fail: the program statically importing either library
        # would not even start.
        env["VIEWER_CHILD_PRESENTS"] = "1"
        env["VIEWER_WINE_DLL_OVERRIDES"] = "d3d9,d3dx9_43=d"
        env["VIEWER_WINEDEBUG"] += ",warn+seh"
    else:
        # The drawing path a user gets: nothing forced.
        env.pop("VIEWER_CHILD_PRESENTS", None)
        env.pop("VIEWER_WINE_DLL_OVERRIDES", None)
    log = work / "wine_stderr.log"
    with open(log, "wb") as stderr:
        viewer = HdViewer(args, str(backup), stderr=stderr, env=env)
        try:
            viewer.wait_channels(range(4), range(4), "the 4 channels in the 2 x 2 grid")
            # Two seconds of play, the X errors of which are counted: the window set-up before
            # (focus given to windows not yet mapped) and the teardown after have their own.
            stderr.flush()
            play_from = log.stat().st_size
            start = caption_second(viewer.tiles()[0][2])
            wait_for(lambda: caption_second(viewer.tiles()[0][2]) >= start + 2, "two seconds of play")
            play_to = log.stat().st_size
            viewer.post(WM_PLAY_MODE, PLAYMODE_PAUSE)
            assert viewer.answers()
            # Paused: the picture area no longer changes between two looks.
            main = viewer_e2e.rect_of(viewer.driver, viewer.main)
            area = (main[0] + 200, main[1] + 30, main[0] + 200 + PICTURE_AREA[0], main[1] + 30 + PICTURE_AREA[1])
            wait_still(display, area, "the paused pictures to stay")
            shot = work / "screen.png"
            subprocess.run(["import", "-display", display, "-window", "root", str(shot)], check=True)
            tiles = {c: t for c, t in viewer.tiles().items() if c < 4}
            assert all(t[0] for t in tiles.values()), tiles
            check_tiles(shot, (0, 0), tiles, sources, "screen")

            capture = new_capture(viewer, args.documents, time.time())
            check_tiles(capture, area[:2], tiles, sources, "still capture")
            viewer.quit()
        finally:
            viewer.kill()
    played = log.read_bytes()[play_from:play_to].decode(errors="replace")
    errors = [line for line in played.splitlines() if ":x11drv:error_handler " in line]
    # A picture copied to the screen from a drawable that is not there: what every Direct3D present
    # into a child window raises here (BadDrawable on CopyArea).
    copies = [line for line in errors if line.endswith(f" req {X_COPY_AREA}")]
    assert not copies, f"Wine reported failed copies to the screen while the viewer played: {copies[:5]} " \
                       f"({len(copies)} lines)"
    # Any device context of a child window (buttons, slider, tiles alike) has no X drawable in this
    # Wine, and its X driver trips over its graphics context now and then: counted, not judged.
    print(f"ok   no failed copy to the screen while playing ({len(errors)} other X errors Wine ignored)")
    if without_direct3d:
        text = log.read_bytes().decode(errors="replace")
        fallen = sorted({int(m.group(1)) for m in GDI_FALLBACK.finditer(text)})
        assert set(range(1, 5)) <= set(fallen), f"tiles that said they fell back to GDI: {fallen}"
        assert "draws through Direct3D" not in text, "a tile claims to draw through Direct3D"
        print(f"ok   tiles {fallen} fell back to GDI")


def wait_still(display, area, what):
    """Waits until the screen area is the same at two looks in a row."""
    last = [None]

    def still():
        now = screen_area(display, area)
        same = now == last[0]
        last[0] = now
        return same
    wait_for(still, what)


def shrunk_tiles(args):
    """Paused, every tile whose size changes shows its own picture whole at its new size."""
    work, ctx, _ = prepare(args)
    backup = work / "hd_4ch.exe"
    seconds = 8
    hd_fixtures.hd_self_playing(ctx, str(backup), 4, 120, seconds=seconds)
    sources = {ch: streams.h264(args.streams, ch, hd_fixtures.SUB[0], hd_fixtures.SUB[1], seconds)
               for ch in range(4)}
    display = os.environ["VIEWER_TEST_DISPLAY"]
    env = dict(os.environ)
    env.pop("VIEWER_CHILD_PRESENTS", None)
    viewer = HdViewer(args, str(backup), env=env)
    try:
        viewer.wait_channels(range(4), range(4), "the 4 channels in the 2 x 2 grid")
        start = caption_second(viewer.tiles()[0][2])
        wait_for(lambda: caption_second(viewer.tiles()[0][2]) >= start + 1, "a second of play")
        viewer.post(WM_PLAY_MODE, PLAYMODE_PAUSE)
        assert viewer.answers()
        grid = [0, 1, 2, 3]

        def toggle_twice():
            viewer.post(WM_TOGGLE_SINGLE, 0)
            viewer.wait_visible([0], "tile 1 alone")
            wait_still(display, screen_of(viewer), "tile 1 alone to stay")
            viewer.post(WM_TOGGLE_SINGLE, 0)

        def layout_1_then_4():
            viewer.post(WM_SET_LAYOUT, 1)
            viewer.wait_visible([0], "layout 1")
            wait_still(display, screen_of(viewer), "layout 1 to stay")
            viewer.post(WM_SET_LAYOUT, 4)

        def channel_button_then_4():
            viewer.post(WM_SINGLE_CHANNEL, 2)
            viewer.wait_visible([2], "channel 3 alone")
            wait_still(display, screen_of(viewer), "channel 3 alone to stay")
            viewer.post(WM_SET_LAYOUT, 4)

        def full_screen_then_escape():
            normal = viewer_e2e.rect_of(viewer.driver, viewer.main)
            viewer.post(WM_WINDOW_MODE, WINDOW_MODE_FULLSCREEN)
            wait_for(lambda: viewer_e2e.rect_of(viewer.driver, viewer.main)[2] > normal[2], "the full screen")
            wait_still(display, screen_of(viewer), "the full screen to stay")
            viewer.post(WM_KEYDOWN, VK_ESCAPE, 1)
            wait_for(lambda: viewer_e2e.rect_of(viewer.driver, viewer.main) == normal, "the normal window again")

        cases = [("double click twice", toggle_twice), ("layout 1 then layout 4", layout_1_then_4),
                 ("channel button then layout 4", channel_button_then_4),
                 ("full screen then escape", full_screen_then_escape)]
        failed = []
        for name, action in cases:
            action()
            viewer.wait_visible(grid, f"{name}: the 2 x 2 grid again")
            assert viewer.answers()
            wait_still(display, screen_of(viewer), f"{name}: the pictures to stay")
            shot = work / ("shrunk_%s.png" % name.replace(" ", "_"))
            subprocess.run(["import", "-display", display, "-window", "root", str(shot)], check=True)
            tiles = {c: t for c, t in viewer.tiles().items() if c < 4}
            # Every case is looked at, so that a failure tells which of them show the fault.
            try:
                check_tiles(shot, (0, 0), tiles, sources, name, against_others=False)
            except AssertionError as e:
                print(f"FAIL {e}")
                failed.append(str(e))
        assert not failed, failed
        viewer.quit()
    finally:
        viewer.kill()


def screen_of(viewer):
    """Where the visible tiles lie on the screen (what the caption rows and the picture show)."""
    rects = [t[1] for t in viewer.tiles().values() if t[0]]
    return (min(r[0] for r in rects), min(r[1] for r in rects), max(r[2] for r in rects), max(r[3] for r in rects))


def attach(args, process, old=frozenset()):
    """An HdViewer for a process started elsewhere, once its main window shows (one of a process
    not among the pids old)."""
    viewer = HdViewer.__new__(HdViewer)
    viewer.driver = viewer_e2e.Driver(args.wine, args.driver)
    viewer.boxes = []
    viewer.process = process
    viewer.main = wait_for(lambda: viewer.find_main(old), "the main window")
    return viewer


def start_together(args):
    """Two copies started together end as one viewer, which shows the backup of the copy that ended."""
    work, ctx, _ = prepare(args)
    one = work / "hd_1ch.exe"
    four = work / "hd_4ch.exe"
    hd_fixtures.hd_self_playing(ctx, str(one), 1, 999, seconds=20)
    hd_fixtures.hd_self_playing(ctx, str(four), 4, 120, seconds=20)
    # What each backup shows: its visible tiles.
    shows = {str(one): [0], str(four): [0, 1, 2, 3]}
    driver = viewer_e2e.Driver(args.wine, args.driver)
    for gap in (0.0, 0.05, 0.1):
        for first, second in ((one, four), (four, one)):
            processes = {}
            try:
                # The gap between the two starts is what is tested, so it is a fixed one.
                processes[str(first)] = subprocess.Popen([args.wine, "--display", str(first)],
                                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                time.sleep(gap)
                processes[str(second)] = subprocess.Popen([args.wine, "--display", str(second)],
                                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                what = f"{first.name} and {second.name} {gap} s apart"
                ended = wait_for(lambda: [p for p, pr in processes.items() if pr.poll() is not None],
                                 f"{what}: one of the two to end")
                survivor = [p for p in processes if p not in ended]
                assert len(survivor) == 1, f"{what}: both ended"
                assert processes[ended[0]].returncode == 0, f"{what}: exit code {processes[ended[0]].returncode}"
                viewer = attach(args, processes[survivor[0]])
                viewer.wait_channels(shows[ended[0]], shows[ended[0]],
                                     f"{what}: the viewer left showing {pathlib.Path(ended[0]).name}")
                mains = [w for w in driver.top_windows() if w[4] == TITLE and w[2]]
                assert len(mains) == 1, f"{what}: viewers {mains}"
                viewer.assert_no_boxes(what)
                print(f"ok   {what}: one viewer, showing {pathlib.Path(ended[0]).name}")
                viewer.quit()
            finally:
                for process in processes.values():
                    if process.poll() is None:
                        process.kill()
                        process.wait()


WM_CLOSE = 0x0010
WM_AVI_BACKUP = 2033
IDC_LIST_PROGRESS = 1068
IDC_BTN_EXPORT_STOP, IDC_BTN_EXPORT_START = 1, 4
IDC_CHK_CHANNEL_FIRST = 1034
BM_SETCHECK, BST_CHECKED = 0x00F1, 1
EXPORT_START_LINE = "--------- START PROGRESS --------"
# Exit with a modal dialog up ends the process within this bound, a busy machine included.
EXIT_BOUND_S = 30.0


def conversion_dialog(viewer):
    for hwnd, pid, visible, _, _ in viewer.driver.top_windows():
        if pid == viewer.driver.pid and visible and hwnd != viewer.main and \
                any(c[1] == IDC_LIST_PROGRESS for c in viewer.driver.children(hwnd)):
            return hwnd
    return None


def start_export(viewer, channels):
    """Opens the conversion dialog over the backup shown and starts an export of the channels; True
    when the export still ran once it had begun."""
    viewer.post(WM_AVI_BACKUP, 0)
    dialog = wait_for(lambda: conversion_dialog(viewer), "the conversion dialog")
    kids = {c[1]: c[0] for c in viewer.driver.children(dialog)}
    for channel in channels:
        rc, _ = viewer.driver.run("send", kids[IDC_CHK_CHANNEL_FIRST + channel], BM_SETCHECK, BST_CHECKED, 0)
        assert rc == 0, f"could not tick channel {channel + 1}"
    viewer.driver.command(dialog, IDC_BTN_EXPORT_START)
    wait_for(lambda: EXPORT_START_LINE in (viewer_export_e2e.lines(viewer.driver, dialog) or []), "the export to start")
    rc, out = viewer.driver.run("visible", dialog, IDC_BTN_EXPORT_STOP)
    return rc == 0 and out.strip() == "1"


IDC_BTN_OPEN = 1014  # the left panel's FILE OPEN
FILE_OPEN_TITLE = " Video File Choice ... "
READ_FAIL_TEXT = "File Read Fail"
FORMAT_TEXT = "File format does not fit or does not support the version of the backup files."


def left_panel(viewer):
    return next(c[0] for c in viewer.driver.children(viewer.main)
                if any(k[1] == IDC_BTN_OPEN for k in viewer.driver.children(c[0])))


def file_open_dialog(viewer):
    return next((hwnd for hwnd, pid, visible, _, title in viewer.driver.top_windows()
                 if pid == viewer.driver.pid and visible and title == FILE_OPEN_TITLE), None)


IDC_FILE_NAME = 1148  # the file name box of the system's Open dialog
WS_EX_TOPMOST = 0x8


def choose_in_file_open(viewer, path):
    """FILE OPEN, and path chosen in its dialog."""
    viewer.driver.command(left_panel(viewer), IDC_BTN_OPEN)
    dialog = wait_for(lambda: file_open_dialog(viewer), "the FILE OPEN dialog")
    combo = wait_for(lambda: next((c[0] for c in viewer.driver.children(dialog)
                                   if c[1] == IDC_FILE_NAME and c[2] == "ComboBox"), None), "the file name box")
    assert viewer.driver.run("settext", combo, IDC_FILE_NAME, windows_path(path))[0] == 0
    viewer.driver.command(dialog, IDOK)


def z_order(viewer):
    """The program's visible top-level dialogs, the topmost first."""
    return [w[0] for w in viewer.driver.top_windows() if w[1] == viewer.driver.pid and w[2]]


def handover_over_box(args):
    """A hand-over while a box is up leaves the box visible above the main window; once it is
    answered the window takes input and plays the backup handed over."""
    work, ctx, alone = prepare(args)
    four = work / "hd_4ch.exe"
    hd_fixtures.hd_self_playing(ctx, str(four), 4, 120, seconds=20)
    short = work / "short.exe"
    short.write_bytes(b"MZ" + bytes(0x1FF000 - 2))
    viewer = HdViewer(args, str(alone))
    try:
        viewer.wait_visible([0, 1, 2, 3], "the empty grid")
        wait_for(viewer.answers, "the window to answer")
        choose_in_file_open(viewer, short)
        box = wait_box(viewer, READ_FAIL_TEXT)[0]
        second_instance(args, viewer, str(four))
        wait_for(lambda: box in z_order(viewer) and z_order(viewer).index(box) < z_order(viewer).index(viewer.main),
                 lambda: f"the box {box} visible above the main window {viewer.main}: {z_order(viewer)}", 10.0)
        print("ok   the box stays visible above the main window after the hand-over")
        viewer.driver.command(box, IDOK)
        viewer.wait_channels(range(4), range(4), "the backup handed over while the box was up")
        rc, out = viewer.send(WM_PLAY_MODE, PLAYMODE_PAUSE)
        assert rc == 0 and out.strip() == "0", ("pause after the box", rc, out)
        viewer.assert_no_boxes("after the box was answered")
        print("ok   the handed-over backup plays once the box is answered")
        viewer.quit()
    finally:
        viewer.kill()


def handover_no_answer(args):
    """A copy whose hand-over the running viewer does not answer (its process stopped) does not wait
    for ever: it shows the backup in a viewer of its own."""
    work, ctx, alone = prepare(args)
    four = work / "hd_4ch.exe"
    hd_fixtures.hd_self_playing(ctx, str(four), 4, 120, seconds=20)
    viewer = HdViewer(args, str(alone))
    copy = None
    try:
        viewer.wait_visible([0, 1, 2, 3], "the empty grid")
        wait_for(viewer.answers, "the window to answer")
        before = viewer.pids()
        os.kill(viewer.process.pid, signal.SIGSTOP)
        try:
            copy = subprocess.Popen([args.wine, "--display", str(four)], stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            own = attach(args, copy, {viewer.driver.pid})
            own.wait_channels(range(4), range(4), "the copy's own viewer showing its backup")
            print("ok   the copy shows its backup itself while the running viewer does not answer")
        finally:
            os.kill(viewer.process.pid, signal.SIGCONT)
        own.quit()
        viewer.quit()
    finally:
        viewer.kill()
        if copy and copy.poll() is None:
            copy.kill()


def exit_sound_stalled(args):
    """Exit while the sound server answers nothing: the program leaves the sound device's close to
    end on its own (and says so), ends with exit code 0 while the server is still stopped, and a copy
    started meanwhile shows its window."""
    work, ctx, alone = prepare(args)
    backup = work / "hd_sound.exe"
    hd_fixtures.hd_self_playing(ctx, str(backup), 4, 120, seconds=60, audio=(0,))
    log = work / "wine_stderr.log"
    copy = None
    with viewer_e2e.SoundServer(work / "sound_server") as server, open(log, "wb") as stderr:
        viewer = HdViewer(args, str(backup), stderr=stderr, env=dict(server.env, VIEWER_WINEDEBUG="-all,warn+seh"))
        try:
            viewer.wait_channels(range(4), range(4), "the 4 channels")
            # The channel with sound alone, at normal speed: its sound goes to the server.
            viewer.post(WM_SINGLE_CHANNEL, 0)
            viewer.wait_visible([0], "channel 1 alone")
            start = caption_second(viewer.tiles()[0][2])
            wait_for(lambda: caption_second(viewer.tiles()[0][2]) >= start + 2, "two seconds of play with sound")
            wait_for(server.playing_streams, "the program's sound stream on the test's own server")
            server.stop()
            viewer.driver.command(viewer.main, IDC_BTN_QUIT)
            wait_for(lambda: viewer.main not in {w[0] for w in viewer.driver.top_windows()}, "the main window to go")
            # The copy plays through the run's own server.
            copy = subprocess.Popen([args.wine, "--display", str(alone)], stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            viewer_e2e.ends_past_stalled_sound(viewer.process, log)
            own = attach(args, copy, {viewer.driver.pid})
            own.wait_visible([0, 1, 2, 3], "the copy's empty grid")
            print("ok   a copy started meanwhile shows its window while the server is still stopped")
            own.quit()
        finally:
            viewer.kill()
            if copy and copy.poll() is None:
                copy.kill()


def hand_over_from_driver(args, viewer, path):
    """Hands path over from another process: a box the open raises holds the sender until it is
    answered, while this process goes on driving."""
    return subprocess.Popen([args.wine, "--display", args.driver, "copydata", viewer.main,
                             str(COPYDATA_OPEN_PATH), str(2 * MAX_PATH_CHARS), windows_path(path)],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def wait_box(viewer, text):
    return wait_for(lambda: next((d for d in viewer.boxes_now() if any(text in t for t in d[2])), None),
                    f"the box {text!r}")


def exit_modal(args):
    """Exit and closing the main window end every modal dialog and box the way its own Cancel (or OK)
    would, and the process with exit code 0."""
    work, ctx, alone = prepare(args)
    locked = work / "hd_protected.exe"
    hd_fixtures.hd_self_playing(ctx, str(locked), 4, 120, password=PASSWORD, seconds=8)
    long = work / "hd_4ch_long.exe"
    hd_fixtures.hd_self_playing(ctx, str(long), 4, 120, seconds=60)
    # "MZ" files whose header search gives up: one ends before its first block, one runs past the
    # search's limit.
    short = work / "short.exe"
    short.write_bytes(b"MZ" + bytes(0x1FF000 - 2))
    past = work / "past_limit.exe"
    past.write_bytes(b"MZ" + bytes(0x500400 - 2))
    folders = [pathlib.Path(args.documents) / "CMS" / "Mpg", pathlib.Path(args.documents) / "Documents" / "CMS" / "Mpg"]

    def avi_files():
        return {f for d in folders if d.is_dir() for f in d.glob("*.avi")}

    senders = []

    def refusal_box(path, text):
        def up(viewer):
            viewer.wait_visible([0, 1, 2, 3], "the empty grid")
            senders.append(hand_over_from_driver(args, viewer, path))
            wait_box(viewer, text)
        return alone, up

    def invalid_password(viewer):
        viewer.enter_password(WRONG_PASSWORD)
        wait_box(viewer, "Invalid Password")

    def file_open(viewer):
        viewer.wait_visible([0, 1, 2, 3], "the empty grid")
        viewer.driver.command(left_panel(viewer), IDC_BTN_OPEN)
        wait_for(lambda: file_open_dialog(viewer), "the FILE OPEN dialog")

    ups = {
        "password": (locked, lambda v: wait_for(lambda: any(d[1] == "password" for d in v.dialogs()),
                                                "the password dialog")),
        "export": (long, None),
        "Invalid Password box": (locked, invalid_password),
        "File Read Fail box": refusal_box(short, READ_FAIL_TEXT),
        "format box": refusal_box(past, FORMAT_TEXT),
        "FILE OPEN dialog": (alone, file_open),
    }
    ends = {"Exit": lambda v: v.driver.command(v.main, IDC_BTN_QUIT), "close": lambda v: v.post(WM_CLOSE, 0)}
    failed = []
    for dialog, (exe, up) in ups.items():
        for how in ends:
            what = f"{how} over the {dialog}"
            before = avi_files()
            viewer = HdViewer(args, str(exe))
            try:
                running = None
                if up:
                    up(viewer)
                else:
                    viewer.wait_channels(range(4), range(4), "the 4 channels")
                    running = start_export(viewer, range(4))
                ends[how](viewer)
                code = wait_for(lambda: viewer.process.poll() is not None and ("exit", viewer.process.returncode),
                                f"{what}: the program to end", EXIT_BOUND_S)
                assert code[1] == 0, f"{what}: exit code {code[1]}"
                if dialog == "export":
                    # Stopped as STOP stops it: every file begun is closed as a whole AVI file.
                    files = sorted(avi_files() - before)
                    assert len(files) == 4, f"{what}: files {[f.name for f in files]}"
                    for path in files:
                        pictures = hd_conversion_e2e.check_valid(path)
                        print(f"ok   {what}: {path.name} closed whole with {pictures} pictures")
                print(f"ok   {what}: the program ended with exit code 0"
                      + ("" if running is None else f" (the export {'was running' if running else 'had ended'})"))
            except AssertionError as e:
                # Every case is tried, so that a failure tells which of them show the fault.
                print(f"FAIL {what}: {e}")
                failed.append(f"{what}: {e}")
            finally:
                viewer.kill()
                for sender in senders:
                    if sender.poll() is None:
                        sender.kill()
                senders.clear()
                for f in avi_files() - before:
                    f.unlink()
    assert not failed, failed


WM_COMMAND = 0x0111
IDC_BTN_FULLSCREEN = 1011
IDC_BTN_OPEN = 1014  # FILE OPEN, in the left panel
OPEN_TITLE = " Video File Choice ... "
IDC_FILE_NAME = 1148  # the file name box of the system's file dialog
TOO_LONG = "The path is too long: a path may hold at most 259 characters."
# The left panel's play-state text box, in the panel (which sits at the main window's (0, 30)).
STATE_TEXT_BOX = (35, 605, 135, 620)
PANEL_TOP = 30
# White text on the dark box.
INK_LEVEL = 160


def state_text_ink(display, main):
    """The ink of the play-state text on the screen: {(x, y)} in the box, from its top-left."""
    left, top, right, bottom = STATE_TEXT_BOX
    rect = (main[0] + left, main[1] + PANEL_TOP + top, main[0] + right, main[1] + PANEL_TOP + bottom)
    geometry = f"{rect[2] - rect[0]}x{rect[3] - rect[1]}+{rect[0]}+{rect[1]}"
    raw = subprocess.run(["import", "-display", display, "-window", "root", "-crop", geometry, "-depth", "8", "rgb:-"],
                         stdout=subprocess.PIPE, check=True).stdout
    width = right - left
    ink = set()
    for i in range(0, len(raw) - 2, 3):
        if min(raw[i], raw[i + 1], raw[i + 2]) >= INK_LEVEL:
            ink.add(((i // 3) % width, (i // 3) // width))
    return ink


def whole_backward_play(ink):
    """'Backward Play' drawn whole: its last letter, the only one that reaches below the line, is
    there, and nothing runs into the box's right edge."""
    if not ink:
        return False
    right = max(x for x, _ in ink)
    line = max(y for x, y in ink if x < right * 3 // 4)
    below = [x for x, y in ink if y > line]
    width = STATE_TEXT_BOX[2] - STATE_TEXT_BOX[0]
    return bool(below) and min(below) > right * 3 // 4 and right < width - 1


def panel_and_full(args):
    """The play-state box shows "Backward Play" whole; the Full Screen button does what its Part says."""
    work, ctx, _ = prepare(args)
    backup = work / "hd_4ch.exe"
    hd_fixtures.hd_self_playing(ctx, str(backup), 4, 120, seconds=20)
    display = os.environ["VIEWER_TEST_DISPLAY"]
    viewer = HdViewer(args, str(backup))
    try:
        viewer.wait_channels(range(4), range(4), "the 4 channels")
        main = viewer_e2e.rect_of(viewer.driver, viewer.main)
        # Backward from the end: the box says "Backward Play" for the whole backup's length. The
        # go-to-end has ended (and said so in the box) once the tiles show the last seconds.
        first = caption_second(viewer.tiles()[0][2])
        viewer.send(WM_PLAY_MODE, PLAYMODE_END_POS)
        wait_for(lambda: caption_second(viewer.tiles()[0][2]) >= first + 15, "the end of the backup")
        viewer.send(WM_PLAY_MODE, PLAYMODE_PLAYR)
        wait_for(lambda: whole_backward_play(state_text_ink(display, main)),
                 lambda: f"'Backward Play' whole in its box; ink columns up to "
                         f"{max((x for x, _ in state_text_ink(display, main)), default=None)}", 20.0)
        print("ok   'Backward Play' fits its box")
        viewer.send(WM_PLAY_MODE, PLAYMODE_PAUSE)

        # Full Screen: the title buttons go with the title bar, so the button cannot be pressed
        # again there; its command, sent all the same, asks for the mode the window is in, which
        # changes nothing. Escape is the way back.
        viewer.driver.command(viewer.main, IDC_BTN_FULLSCREEN)
        screen = wait_for(lambda: (lambda r: r[0] == 0 and r[1] == 0 and r[2] > main[2] and r)(
            viewer_e2e.rect_of(viewer.driver, viewer.main)), "the full screen")
        for button in TITLE_BUTTONS + (1029,):
            rc, out = viewer.driver.run("visible", viewer.main, button)
            assert rc == 0 and out.strip() == "0", f"title button {button} shows in full screen"
        viewer.driver.command(viewer.main, IDC_BTN_FULLSCREEN)
        assert viewer.answers()
        assert viewer_e2e.rect_of(viewer.driver, viewer.main) == screen
        viewer.post(WM_KEYDOWN, VK_ESCAPE, 1)
        wait_for(lambda: viewer_e2e.rect_of(viewer.driver, viewer.main) == main, "the normal window again")
        print("ok   Full Screen hides its button; Escape leaves")
        viewer.quit()
    finally:
        viewer.kill()


def refused_files(args):
    work, ctx, alone = prepare(args)
    one = work / "hd_1ch.exe"
    hd_fixtures.hd_self_playing(ctx, str(one), 1, 999, seconds=20)
    # "MZ" files the reader's header search cannot finish: one ends before the search's first
    # block, one runs past the search's limit without a header.
    short = work / "short.exe"
    short.write_bytes(b"MZ" + bytes(0x1FF000 - 2))
    long = work / "long.exe"
    long.write_bytes(b"MZ" + bytes(0x500400 - 2))
    missing = work / "gone.rmv"
    missing.unlink(missing_ok=True)
    cases = [
        (short, "box", "File Read Fail"),
        (long, "box", FORMAT_TEXT),
        # The plain program handed over by the user: its own start-up look at itself says nothing,
        # but a file the user chose is no backup, and the user is told.
        (alone, "popup", None),
        (missing, "popup", None),
    ]
    viewer = HdViewer(args, str(alone))
    try:
        viewer.wait_visible([0, 1, 2, 3], "the empty grid")
        # The timer's open of the program's own file has run once the window answers.
        wait_for(lambda: viewer.answers(), "the window to answer")
        viewer.assert_no_boxes("the plain program's start-up")
        for path, kind, text in cases:
            # The format box is a top-most one.
            refuse(args, viewer, path, kind, text, topmost=text == FORMAT_TEXT)
        # A second copy while the box is up: its hand-over goes to the main window.
        refuse(args, viewer, short, "box", "File Read Fail", lambda: second_instance(args, viewer, str(one)))
        viewer.wait_channels([0], [0], "the backup handed over while the box was up")
        viewer.quit()
    finally:
        viewer.kill()


def long_path_open(args):
    """A path the file dialog cannot take is refused with a message, and the program goes on."""
    work, ctx, alone = prepare(args)
    one = work / "hd_1ch.exe"
    hd_fixtures.hd_self_playing(ctx, str(one), 1, 999, seconds=4)
    viewer = HdViewer(args, str(alone))
    try:
        viewer.wait_visible([0, 1, 2, 3], "the empty grid")
        wait_for(lambda: viewer.answers(), "the window to answer")
        panel = next(c[0] for c in viewer.driver.children(viewer.main)
                     if any(k[1] == IDC_BTN_OPEN for k in viewer.driver.children(c[0])))
        viewer.driver.command(panel, IDC_BTN_OPEN)
        dialog = wait_for(lambda: next((w[0] for w in viewer.driver.top_windows()
                                        if w[1] == viewer.driver.pid and w[2] and w[4] == OPEN_TITLE), None),
                          "the file dialog")
        combo = wait_for(lambda: next((c[0] for c in viewer.driver.children(dialog)
                                       if c[1] == IDC_FILE_NAME and c[2] == "ComboBox"), None), "the file name box")
        assert viewer.driver.run("settext", combo, IDC_FILE_NAME, "Z:\\" + "\\".join(["x" * 50] * 6) + ".exe")[0] == 0
        viewer.driver.command(dialog, IDOK)

        def told():
            assert viewer.process.poll() is None, f"the program ended with exit code {viewer.process.returncode}"
            return next((d for d in viewer.boxes_now() if TOO_LONG in d[2]), None)
        box = wait_for(told, "the message on the long path")
        viewer.driver.command(box[0], IDOK)
        wait_for(lambda: not any(d[0] == box[0] for d in viewer.dialogs()), "the message to close")
        assert viewer.driver.run("settext", combo, IDC_FILE_NAME, windows_path(one))[0] == 0
        viewer.driver.command(dialog, IDOK)
        viewer.wait_channels([0], [0], "the backup chosen after the refusal")
        viewer.quit()
    finally:
        viewer.kill()


def refuse(args, viewer, path, kind, text, while_up=None, topmost=False):
    """Hands path over and answers the refusal it gives (kind "box" with text in it, or "popup", a
    top-most window when topmost); while_up runs while the refusal is up."""
    # A box holds the hand-over's sender until it is answered: it is sent from another process
    # while this one answers.
    sender = subprocess.Popen([args.wine, "--display", args.driver, "copydata", viewer.main,
                               str(COPYDATA_OPEN_PATH), str(2 * MAX_PATH_CHARS), windows_path(path)],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        dialog = wait_for(lambda: next((d for d in viewer.dialogs() if d[1] == kind), None),
                          f"the {kind} for {path.name}")
        # The popup draws its text itself: only a box's text can be read here (which refusal
        # gives the popup is checked on the reader).
        assert text is None or any(text in t for t in dialog[2]), (path.name, dialog)
        if topmost:
            style = int(viewer.driver.run("style", dialog[0])[1].split()[0], 16)
            assert style & WS_EX_TOPMOST, f"the box for {path.name} is not top-most (extended style {style:#x})"
        if while_up:
            while_up()
        viewer.driver.command(dialog[0], IDOK if kind == "box" else IDC_BTN_MSG_OK)
        wait_for(lambda: sender.poll() is not None, f"the hand-over of {path.name} to be answered")
    finally:
        if sender.poll() is None:
            sender.kill()
    wait_for(lambda: not viewer.dialogs(), f"no dialog left after {path.name}")


def size(args):
    n = os.path.getsize(args.viewer)
    assert MIN_PROGRAM_SIZE <= n <= MAX_PROGRAM_SIZE and n % 32 == 0, \
        f"{args.viewer} is {n} bytes: it must lie in {MIN_PROGRAM_SIZE}..{MAX_PROGRAM_SIZE} on the 32-byte grid"
    print(f"ok   {args.viewer}: {n} bytes")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("scenario", choices=["single_instance", "protected", "startup_handover", "pictures",
                                         "pictures_no_d3d", "refused_files", "stress", "size", "shrunk_tiles",
                                         "start_together", "exit_modal", "panel_and_full", "handover_over_box",
                                         "handover_no_answer", "long_path_open", "exit_sound_stalled"])
    ap.add_argument("--viewer", required=True)
    for name in ("--driver", "--wine", "--salt", "--streams", "--work", "--documents"):
        ap.add_argument(name)
    # The test run's seed unless the environment names another (runs outside it).
    ap.add_argument("--seed", type=int, default=int(os.environ.get("HD_STRESS_SEED", "27")))
    ap.add_argument("--actions", type=int, default=int(os.environ.get("HD_STRESS_ACTIONS", "300")))
    ap.add_argument("--display", default=os.environ.get("VIEWER_TEST_DISPLAY", ""))
    args = ap.parse_args()
    {"single_instance": single_instance, "protected": protected, "startup_handover": startup_handover,
     "pictures": pictures, "pictures_no_d3d": pictures_no_d3d, "refused_files": refused_files, "stress": stress,
     "size": size, "shrunk_tiles": shrunk_tiles, "start_together": start_together, "exit_modal": exit_modal,
     "panel_and_full": panel_and_full, "handover_over_box": handover_over_box,
     "handover_no_answer": handover_no_answer,
     "long_path_open": long_path_open, "exit_sound_stalled": exit_sound_stalled}[args.scenario](args)


if __name__ == "__main__":
    main()
