#!/usr/bin/env python3
"""The viewer program end to end under Wine on the test display.

Starts the real OrvendViewer.exe and drives it by window messages through
window_driver.exe (one Windows process per command), answering every message
box itself, and checks what the program shows and writes.

    viewer_e2e.py self_playing --viewer EXE --driver EXE --wine RUN --salt HEX --streams DIR
                               --work DIR --documents DIR
    viewer_e2e.py cms_open     (the same options)
    viewer_e2e.py channel_model (the same options and --fixtures DIR)
    viewer_e2e.py open_division (the same options and --fixtures DIR)
    viewer_e2e.py open_failures (the same options and --fixtures DIR)
    viewer_e2e.py ddraw_resize  (the same options as self_playing)
    viewer_e2e.py quoted_folder (the same options as self_playing)
    viewer_e2e.py exit_sound_stalled (the same options as self_playing)
    viewer_e2e.py size --viewer EXE

self_playing: a self-playing backup made from the program by the fixture writer
starts on its own executable; a wrong password gives exactly one "Invalid
Password" box, the right one plays; the backup plays to its end and pauses;
fast forward, rewind, back play, steps and a seek with the position slider;
a start mark after the seek; a still capture whose BMP has the display
control's size and shows pictures; quit refused once, then quit twice.

cms_open: the program started with a folder of backups shows them in its play
list and opens nothing; a double click opens the first (a second double click
and a stray end-of-data report during its password are ignored), its end moves
on to the second, and the end of that to a damaged one, which fails silently.

channel_model: a backup of the per-channel model opened from the play list,
played, fast-forwarded, rewound, paused and played again.

open_division: plain, V1, self-playing and clamped-trailer backups, each the
only entry of its play list, open with their file name in the title, play,
and start in the grid their device code calls for.

open_failures: damaged backups fail to open, each with the message that says
why: self-playing ones cut in their header ("File Read Fail"), cut in their
data, with their trailer zeroed, damaged or pointing below their data (the
data message); plain ones cut at 57 bytes ("File Read Fail") or with their
header zeroed (the format message). A password dialog cancelled after a wrong
entry fails the open with no second "Invalid Password" box. In between and
afterwards a sound entry of the same list still opens.

ddraw_resize: in the DirectDraw mode, the main window is resized back and forth
between a large size and one below its minimum while a backup plays, then the
still capture is taken repeatedly during play; after every step the window
answers a message within a few seconds, and Quit ends the program.

quoted_folder: started with a folder whose name holds spaces and letters of
other languages (Windows quotes such a path on the command line), the program
lists the folder's backups in its play list, opens nothing by itself, and
opens an entry on a double click.

exit_sound_stalled: a self-playing backup plays its sound (looping in the ring, and for type 17
streamed through the block queue) into a sound server of the test's own, which is then stopped (it
answers nothing); Quit ends the program with exit code 0 while the server is still stopped, its log
saying that the sound device's close was left to end on its own.

Every wait polls a condition with a generous bound; nothing sleeps a fixed time
to let the program get somewhere.
"""

import argparse
import os
import pathlib
import re
import shutil
import signal
import struct
import subprocess
import sys
import threading
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools" / "fixtures"))

import backup_writer as bw  # noqa: E402
import make_fixtures as mf  # noqa: E402

MAX_PROGRAM_SIZE = 0x2FFFE0  # a self-playing backup's program part must end before its header search
PASSWORD = "1234"  # the fixture writer's main backup password
WRONG_PASSWORD = "0000"
DEADLINE_S = 60.0
POLL_S = 0.05

IDOK, IDCANCEL, IDYES, IDNO = 1, 2, 6, 7
IDC_BTN_QUIT = 1002
IDC_STATIC_TITLE = 1003
IDC_BTN_REW, IDC_BTN_BACKPLAY, IDC_BTN_STEPBACK = 1006, 1007, 1008
IDC_BTN_PAUSE, IDC_BTN_STEP, IDC_BTN_PLAY, IDC_BTN_FF = 1009, 1010, 1011, 1012
IDC_BTN_CAPTURE = 1017
IDC_SLIDER_POS = 1021
IDC_LIST_PLAY = 1024
IDC_STATIC_START = 1072
IDC_STATIC_STATUS = 1076
IDC_EDIT_PASSWORD = 1077
LB_GETITEMHEIGHT = 0x01A1
LB_GETCOUNT = 0x018B
VERSION_TITLE = "Ver 6.2.1.2"
STN_CLICKED = 0
WM_COMMAND = 0x0111
WM_CLOSE = 0x0010
WM_LBUTTONDBLCLK = 0x0203
WM_PLAY_END = 0x07E9
WM_SLIDER_MOVING = 0x28D1
WM_SLIDER_MOVED = 0x28D2

LINE = re.compile(r'^(0x[0-9a-f]+) (-?\d+) (?:(\d) )?"((?:[^"\\]|\\.)*)" "((?:[^"\\]|\\.)*)"$')


def unquote(text):
    """A text as window_driver.exe quotes it: \\n, \\uXXXX and a backslash before any other character."""
    def one(m):
        code = m.group(1)
        return "\n" if code == "n" else chr(int(code[1:], 16)) if len(code) == 5 else code
    return re.sub(r"\\(u[0-9a-f]{4}|.)", one, text)


STARTED = []  # every viewer this test started, reported on when a wait gives up


def wait_for(condition, what, deadline_s=DEADLINE_S):
    """Polls until condition() gives a true value and returns it; fails the test at the deadline,
    after saying what each viewer still running shows."""
    deadline = time.monotonic() + deadline_s
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            for viewer in STARTED:
                if viewer.process.poll() is None:
                    viewer.report()
            # what may be a function, to say what was seen at the deadline.
            raise AssertionError(f"timed out waiting for {what() if callable(what) else what}")
        time.sleep(POLL_S)


class SoundServer:
    """A PulseAudio server with a null sink of one test's own. `env` reaches it (for the program the
    test starts); stop() freezes it (SIGSTOP): a sound server that takes the program's connection
    and then answers nothing. Closing resumes and ends it, whatever happened before."""

    def __init__(self, folder, sink="test_sink"):
        folder = pathlib.Path(folder)
        folder.mkdir(parents=True, exist_ok=True)
        self.env = dict(os.environ, PULSE_SERVER=f"unix:{folder}/native")
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "-L", f"module-native-protocol-unix socket={folder}/native auth-anonymous=1",
             "-L", f"module-null-sink sink_name={sink}"],
            env=dict(self.env, XDG_RUNTIME_DIR=str(folder), HOME=str(folder)),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_for(lambda: self.pactl("info") is not None, "the test's own sound server")
        except BaseException:
            self.close()
            raise

    def pactl(self, *args):
        """pactl's output, or None when it fails (or the server does not answer within its bound)."""
        try:
            out = subprocess.run(["pactl", *args], env=self.env, capture_output=True, timeout=10)
        except subprocess.TimeoutExpired:
            return None
        return out.stdout.decode(errors="replace") if out.returncode == 0 else None

    def playing_streams(self):
        return len((self.pactl("list", "short", "sink-inputs") or "").splitlines())

    def stop(self):
        self.process.send_signal(signal.SIGSTOP)

    def close(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGCONT)
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=10)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


# The programs' debug lines in Wine's log ("warn+seh" shows them).
DEBUG_LINE = re.compile(r':OutputDebugString[AW] "(.*)"$', re.M)
# What a program says when the sound device's close is left to end on its own.
SOUND_CLOSE_LEFT = "sound device close did not end"
# A program whose sound server stopped answering ends within this bound, a busy machine included.
STALLED_EXIT_BOUND_S = 30.0


def ends_past_stalled_sound(process, log):
    """Waits for a program told to end while its sound server is stopped: it must end (exit code 0)
    with the server still stopped, its log (Wine's stderr, with "warn+seh") saying that the sound
    device's close was left to end on its own."""
    started = time.monotonic()
    code = wait_for(lambda: process.poll() is not None and ("exit", process.returncode),
                    "the program to end while the sound server is stopped", STALLED_EXIT_BOUND_S)
    print(f"note the program ended {time.monotonic() - started:.1f} s after it was told to")
    lines = DEBUG_LINE.findall(pathlib.Path(log).read_bytes().decode(errors="replace"))
    assert any(SOUND_CLOSE_LEFT in line for line in lines), \
        f"the log does not say the sound device's close was left: {lines[-10:]}"
    assert code[1] == 0, f"exit code {code[1]}"
    print("ok   the stalled sound device's close was left behind and the program ended with exit code 0")


class Driver:
    """window_driver.exe commands, and the viewer's windows found through them."""

    def __init__(self, wine, driver):
        self.wine = wine
        self.driver = driver
        self.pid = None

    def run(self, *args):
        out = subprocess.run([self.wine, "--display", self.driver, *[str(a) for a in args]],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60)
        return out.returncode, out.stdout.decode("utf-8", "replace")

    def top_windows(self):
        """(hwnd, pid, visible, class, title) of the top-level dialogs."""
        rows = []
        for line in self.run("list")[1].splitlines():
            m = LINE.match(line)
            if m and unquote(m.group(4)) == "#32770":
                rows.append((m.group(1), int(m.group(2)), m.group(3) == "1", unquote(m.group(4)),
                             unquote(m.group(5))))
        return rows

    def children(self, hwnd):
        rows = []
        for line in self.run("children", hwnd)[1].splitlines():
            m = LINE.match(line)
            if m:
                rows.append((m.group(1), int(m.group(2)), unquote(m.group(4)), unquote(m.group(5))))
        return rows

    def text(self, hwnd, item):
        rc, out = self.run("text", hwnd, item)
        return unquote(out.strip()[1:-1]) if rc == 0 and out.strip() else None

    def command(self, hwnd, item):
        """Posts a click of item; the driver's exit code, 0 when the message was queued."""
        return self.run("command", hwnd, item)[0]

    def post(self, hwnd, message, wparam, lparam):
        return self.run("post", hwnd, message, wparam, lparam)[0]

    def viewer_pids(self):
        return {pid for _, pid, _, _, title in self.top_windows() if title == "Orvend Viewer"}

    def main_window(self, old_pids=frozenset()):
        """The visible main window of a viewer started after old_pids were taken."""
        for hwnd, pid, visible, _, title in self.top_windows():
            if title == "Orvend Viewer" and visible and pid not in old_pids:
                self.pid = pid
                return hwnd
        return None

    def dialogs(self):
        """The viewer's visible dialogs other than its main window: (hwnd, kind, texts)."""
        found = []
        for hwnd, pid, visible, _, title in self.top_windows():
            if pid != self.pid or not visible or title in ("Orvend Viewer", "Play List"):
                continue
            kids = self.children(hwnd)
            ids = {k[1] for k in kids}
            texts = [k[3] for k in kids if k[2] == "Static"]
            kind = "password" if IDC_EDIT_PASSWORD in ids else "box"
            found.append((hwnd, kind, texts, title))
        return found


class Viewer:
    def __init__(self, args, command_line, ddraw=False, env=None, stderr=subprocess.DEVNULL):
        env = dict(env or os.environ)
        # The viewer as users get it: under Wine it draws through GDI. Tests
        # of the DirectDraw path itself force that path.
        if ddraw:
            env["VIEWER_CHILD_PRESENTS"] = "1"
        self.driver = Driver(args.wine, args.driver)
        self.boxes = []  # texts of every message box answered
        # A viewer another run left behind must not be taken for this one.
        old_pids = self.driver.viewer_pids()
        self.process = subprocess.Popen([args.wine, "--display", *command_line], env=env,
                                        stdout=subprocess.DEVNULL, stderr=stderr)
        STARTED.append(self)
        self.main = wait_for(lambda: self.driver.main_window(old_pids), "the main window")

    def report(self):
        """The program's state, its windows and whether it answers, printed for a failed test."""
        code = self.process.poll()
        lines = [f"viewer {self.driver.pid}: " + ("running" if code is None else f"ended with exit code {code}")]
        if code is None and getattr(self, "main", None):
            rc, out = self.driver.run("send", self.main, 0, 0, 0)  # WM_NULL
            lines.append("its window " + ("answers" if rc == 0 else "did not answer within 5 s"))
            lines.append(f"status {self.status()!r}, title {self.title()!r}")
        for line in self.driver.run("list")[1].splitlines():
            m = LINE.match(line)
            if m and int(m.group(2)) == self.driver.pid:
                kids = [k[3] for k in self.driver.children(m.group(1)) if k[3]]
                lines.append(f"window {m.group(1)} visible {m.group(3)} class {unquote(m.group(4))!r} "
                             f"title {unquote(m.group(5))!r} texts {kids[:8]}")
        lines += [f"box answered: {t}" for t in self.boxes]
        lines += [f"debug: {t.rstrip()}" for t in self.debug_lines()[-20:]]
        print("\n".join(lines), file=sys.stderr)

    def debug_lines(self):
        return []

    def status(self):
        return self.driver.text(self.main, IDC_STATIC_STATUS)

    def title(self):
        return self.driver.text(self.main, IDC_STATIC_TITLE)

    def press(self, item):
        rc = self.driver.command(self.main, item)
        assert rc == 0, f"the click of item {item} was not posted (the driver's exit code {rc})"

    def wait_status(self, *expected):
        seen = []

        def shown():
            seen.append(self.status())
            return seen[-1] in expected and seen[-1]
        try:
            return wait_for(shown, f"status {expected}")
        except AssertionError as e:
            raise AssertionError(f"{e}; the line showed {sorted(set(map(str, seen)))}") from None

    def answer_boxes(self, button=IDOK):
        """Answers the message boxes now shown; returns their texts."""
        texts = []
        for hwnd, kind, box_texts, _ in self.driver.dialogs():
            if kind == "box":
                texts.append(" ".join(t for t in box_texts if t))
                self.driver.command(hwnd, button)
        self.boxes += texts
        return texts

    def wait_dialog(self, kind, what):
        def find():
            for dialog in self.driver.dialogs():
                if dialog[1] == kind:
                    return dialog
            return None
        return wait_for(find, what)

    def enter_password(self, password):
        hwnd = self.wait_dialog("password", "the password dialog")[0]
        self.driver.run("settext", hwnd, IDC_EDIT_PASSWORD, password)
        self.driver.command(hwnd, IDOK)
        wait_for(lambda: all(d[0] != hwnd for d in self.driver.dialogs()), "the password dialog to close")

    def start_mark(self):
        self.driver.post(self.main, WM_COMMAND, (STN_CLICKED << 16) | IDC_STATIC_START, 0)
        return self.driver.text(self.main, IDC_STATIC_START)

    def start_mark_seconds(self):
        """The start mark's time of day in seconds, from the picture the window shows."""
        text = self.start_mark() or ""
        m = re.match(r"(\d{4})/(\d\d)/(\d\d) (\d\d):(\d\d):(\d\d)$", text)
        return (int(m.group(3)) * 86400 + int(m.group(4)) * 3600 + int(m.group(5)) * 60 + int(m.group(6))) if m else None

    def seek(self, position):
        self.driver.post(self.main, WM_SLIDER_MOVING, IDC_SLIDER_POS, position)
        self.driver.post(self.main, WM_SLIDER_MOVED, IDC_SLIDER_POS, position)

    def quit(self):
        """Quit refused once (No), then accepted; a second close arrives after it."""
        self.press(IDC_BTN_QUIT)
        box = self.wait_dialog("box", "the quit question")
        assert "Would you like to quit?" in box[2], box
        self.driver.command(box[0], IDNO)
        wait_for(lambda: not self.driver.dialogs(), "the quit question to close")
        assert self.process.poll() is None, "No must keep the program running"
        self.press(IDC_BTN_QUIT)
        box = self.wait_dialog("box", "the quit question again")
        self.driver.command(box[0], IDYES)
        self.driver.post(self.main, WM_CLOSE, 0, 0)
        code = wait_for(lambda: self.process.poll() is not None and ("exit", self.process.returncode),
                        "the program to end")
        assert code[1] == 0, f"exit code {code[1]}"


def write_backup(args, path, seconds, program):
    """A 4-channel self-playing recorder backup with sound and the password."""
    ctx = mf.Context(os.path.dirname(path), bytes.fromhex(args.salt), args.streams, program)
    backup = bw.Backup(mf.main_header(ctx, PASSWORD), form="exe", device_type=5, program=program)
    sources = mf.write_av(ctx, backup, b"NDA`", range(4), audio="ima1", sizes={c: mf.MAIN for c in range(4)},
                          seconds=seconds)
    return backup.build(path, mf.expect(True, 5, 8)), sources


def read_bmp(path):
    """(width, height, bits, pixel rows top-down as bytes of B, G, R)."""
    data = pathlib.Path(path).read_bytes()
    assert data[:2] == b"BM", "not a BMP file"
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    stride = (width * bits // 8 + 3) & ~3
    rows = [data[offset + y * stride:offset + y * stride + width * 3] for y in range(abs(height))]
    if height > 0:
        rows.reverse()  # stored bottom-up
    return width, abs(height), bits, rows


def rect_of(driver, hwnd):
    return tuple(map(int, driver.run("rect", hwnd)[1].split()))


def area(rect):
    return (rect[2] - rect[0]) * (rect[3] - rect[1])


# The channel compared with the host decode: its test pattern has large flat
# areas, where two different scalers agree closely.
COMPARED_CHANNEL = 1
# Mean absolute difference per colour sample, 0..255, over the inner half of
# the cell. Two scalers (the viewer's GDI stretch, ffmpeg's bilinear) differ
# at edges only; another channel's picture differs by far more.
MAX_MEAN_DIFF = 8.0


def decoded_frames(stream, width, height):
    """The host ffmpeg's decode of the stream, scaled to width x height, as rgb24 frames."""
    out = subprocess.run(["ffmpeg", "-v", "error", "-i", stream, "-vf", f"scale={width}:{height}",
                          "-pix_fmt", "rgb24", "-f", "rawvideo", "-"], stdout=subprocess.PIPE, check=True).stdout
    size = width * height * 3
    return [out[i:i + size] for i in range(0, len(out) - size + 1, size)]


def mean_diff(rows, cell, frame, width, points):
    total = 0
    for x, y in points:
        b, g, r = rows[cell[1] + y][3 * (cell[0] + x):3 * (cell[0] + x) + 3]
        i = 3 * (y * width + x)
        total += abs(r - frame[i]) + abs(g - frame[i + 1]) + abs(b - frame[i + 2])
    return total / (3 * len(points))


def check_capture(viewer, documents, since, sources):
    viewer.press(IDC_BTN_CAPTURE)
    box = viewer.wait_dialog("box", "the capture message")
    text = " ".join(box[2])
    viewer.driver.command(box[0], IDOK)
    assert text.endswith(" Still image save") and "Viewer_" in text, text
    name = re.search(r"(Viewer_[0-9_]+\.bmp)", text).group(1)
    candidates = [pathlib.Path(documents) / "CMS" / "Capture" / name,
                  pathlib.Path(documents) / "Documents" / "CMS" / "Capture" / name]
    found = wait_for(lambda: next((p for p in candidates if p.exists() and p.stat().st_mtime >= since - 2), None),
                     "the capture file")
    width, height, bits, rows = read_bmp(found)
    driver = viewer.driver
    draws = [c for c in driver.children(viewer.main) if c[1] == 0 and c[2] == "AfxLayerWnd"]
    draw = max(draws, key=lambda c: area(rect_of(driver, c[0])))
    draw_rect = rect_of(driver, draw[0])
    assert abs(width - (draw_rect[2] - draw_rect[0])) <= 2 and abs(height - (draw_rect[3] - draw_rect[1])) <= 2, \
        f"capture {width}x{height}, display control {draw_rect}"
    assert bits == 24, bits

    # The four channel windows of the 2 x 2 grid, in reading order.
    cells = sorted((r for r in (rect_of(driver, c[0]) for c in driver.children(draw[0])) if area(r) > 0),
                   key=lambda r: (r[1], r[0]))
    assert len(cells) == 4, cells
    cell = cells[COMPARED_CHANNEL]
    cell_w, cell_h = cell[2] - cell[0], cell[3] - cell[1]
    origin = (cell[0] - draw_rect[0], cell[1] - draw_rect[1])
    points = [(x, y) for y in range(cell_h // 4, 3 * cell_h // 4, 5) for x in range(cell_w // 4, 3 * cell_w // 4, 5)]
    best = {}
    for channel in (COMPARED_CHANNEL, (COMPARED_CHANNEL + 1) % 4):
        stream = sources["video"][channel][1]
        best[channel] = min(mean_diff(rows, origin, frame, cell_w, points)
                            for frame in decoded_frames(stream, cell_w, cell_h))
    other = (COMPARED_CHANNEL + 1) % 4
    print(f"capture against the host decode, mean difference by channel: {best}")
    assert best[COMPARED_CHANNEL] <= MAX_MEAN_DIFF, f"channel differs from the host decode: {best}"
    assert best[other] > 2 * best[COMPARED_CHANNEL], f"comparison does not tell channels apart: {best}"


def self_playing(args):
    work = pathlib.Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    program = pathlib.Path(args.viewer).read_bytes()
    backup = str(work / "self_playing.exe")
    manifest, sources = write_backup(args, backup, 8, program)
    viewer = Viewer(args, [backup])
    try:
        # Wrong, then right: exactly one "Invalid Password" box in between.
        viewer.enter_password(WRONG_PASSWORD)
        box = viewer.wait_dialog("box", "the Invalid Password box")
        assert box[2] == ["Invalid Password"] or "Invalid Password" in box[2], box
        viewer.driver.command(box[0], IDOK)
        viewer.enter_password(PASSWORD)
        assert not [d for d in viewer.driver.dialogs() if d[1] == "box" and "Invalid Password" in d[2]]
        assert viewer.title().endswith("self_playing.exe"), viewer.title()

        # It plays, then pauses at the end of the data: the only entry of its list.
        viewer.wait_status("PLAY >")
        viewer.wait_status("PAUSE")
        assert viewer.title().endswith("self_playing.exe")

        data_start = manifest.get("data_start") or manifest["header"].get("data_start", 0)
        data_end = manifest["data_end"]
        middle = (data_start + (data_end - data_start) // 2) & ~31

        # Fast forward from pause: PLAY at speed 1, then 2.
        viewer.seek(data_start)
        viewer.press(IDC_BTN_FF)
        viewer.wait_status("PLAY >>")
        viewer.press(IDC_BTN_FF)
        viewer.wait_status("PLAY >>>")
        viewer.press(IDC_BTN_PAUSE)
        viewer.wait_status("PAUSE")

        # Seek to the middle while paused: the start mark reads the picture shown there.
        viewer.seek(middle)
        mark = wait_for(lambda: (viewer.start_mark() or "").startswith("2024/03/01 12:00:0") and viewer.start_mark(),
                        "a start mark")
        second = int(mark[-2:])
        assert 2 <= second <= 6, f"the middle of an 8 s backup, got {mark}"

        # Back play and rewind from there, then steps both ways in pause.
        viewer.press(IDC_BTN_BACKPLAY)
        viewer.wait_status("< PLAY", "PAUSE")
        viewer.seek(middle)
        viewer.press(IDC_BTN_REW)
        viewer.wait_status("<< REW", "PAUSE")
        viewer.press(IDC_BTN_PAUSE)
        viewer.wait_status("PAUSE")
        for item in (IDC_BTN_STEP, IDC_BTN_STEP, IDC_BTN_STEPBACK):
            viewer.press(item)
        # The step states keep the line as it was; the window still answers.
        assert viewer.status() == "PAUSE"

        check_capture(viewer, args.documents, time.time(), sources)
        viewer.press(IDC_BTN_PLAY)
        viewer.wait_status("PLAY >", "PAUSE")
        unexpected = [t for t in viewer.answer_boxes() if "Sound Device Error" not in t]
        assert not unexpected, unexpected
        viewer.quit()
    finally:
        if viewer.process.poll() is None:
            viewer.process.kill()


def cms_open(args):
    work = pathlib.Path(args.work)
    folder = work / "cms_folder"
    folder.mkdir(parents=True, exist_ok=True)
    # The first runs long enough to be seen playing before its end moves on.
    for name, seconds in (("a_first.exe", 8), ("b_second.exe", 2)):
        write_backup(args, str(folder / name), seconds, None)
    # The last entry's trailer is damaged: it must fail to open, say why,
    # and leave the idle display.
    bad = folder / "c_bad_trailer.exe"
    write_backup(args, str(bad), 2, None)
    data = bytearray(bad.read_bytes())
    data[-4:] = b"XXXX"
    bad.write_bytes(bytes(data))

    windows_folder = "Z:" + str(folder).replace("/", "\\")
    viewer = Viewer(args, [args.viewer, windows_folder])
    try:
        playlist = wait_for(lambda: next((w for w in viewer.driver.top_windows()
                                          if w[1] == viewer.driver.pid and w[4] == "Play List" and w[2]), None),
                            "the play list")
        listbox = next(c for c in viewer.driver.children(playlist[0]) if c[1] == IDC_LIST_PLAY)
        # Nothing opens by itself in this mode.
        assert viewer.title() == "Ver 6.2.1.2", viewer.title()
        assert not viewer.driver.dialogs()

        # A double click on the first entry (its first line of pixels).
        viewer.driver.post(listbox[0], WM_LBUTTONDBLCLK, 1, (4 << 16) | 8)
        password = viewer.wait_dialog("password", "the first password")
        # While the open waits for its password: another double click (on the
        # second entry) and a stray end-of-data report must not start a
        # second open inside the first.
        viewer.driver.post(listbox[0], WM_LBUTTONDBLCLK, 1, (20 << 16) | 8)
        viewer.driver.post(viewer.main, WM_PLAY_END, 0, 0)
        viewer.driver.post(viewer.main, WM_COMMAND, IDC_BTN_PLAY, 0)
        viewer.enter_password(PASSWORD)
        assert (viewer.title() or "").endswith("a_first.exe"), viewer.title()
        assert password[0] not in [d[0] for d in viewer.driver.dialogs()]
        # An end-of-data report of another open (here one that never ran) is
        # stale: it must not move on. The pause posted behind it shows that
        # it has been handled; a move on would have asked for a password.
        viewer.driver.post(viewer.main, WM_PLAY_END, 0, 0)
        viewer.driver.post(viewer.main, WM_COMMAND, IDC_BTN_PAUSE, 0)
        viewer.wait_status("PAUSE")
        assert not viewer.driver.dialogs(), viewer.driver.dialogs()
        assert (viewer.title() or "").endswith("a_first.exe"), viewer.title()
        viewer.press(IDC_BTN_PLAY)
        # Its end opens the next entry, which asks for its own password.
        viewer.enter_password(PASSWORD)
        wait_for(lambda: (viewer.title() or "").endswith("b_second.exe"), "the second backup")
        # The end of the second tries the damaged one: it asks for its password
        # (the header is whole), then fails on the trailer with its message,
        # leaving the version title and the idle display.
        viewer.enter_password(PASSWORD)
        box = viewer.wait_dialog("box", "the damaged backup's message")
        assert DATA_DAMAGED in box[2], box
        viewer.driver.command(box[0], IDOK)
        wait_for(lambda: viewer.title() == "Ver 6.2.1.2", "the failed open of the damaged backup")
        assert not viewer.driver.dialogs(), viewer.driver.dialogs()
        viewer.quit()
    finally:
        if viewer.process.poll() is None:
            viewer.process.kill()


def quoted_folder(args):
    folder = pathlib.Path(args.work) / "Видео 监控 Été"
    folder.mkdir(parents=True, exist_ok=True)
    names = ["Запись 监控 é.exe", "b second.exe"]
    for name in names:
        write_backup(args, str(folder / name), 2, None)
    # Wine quotes an argument that holds a space, as Windows does for a path
    # dropped on the program or passed by a shortcut.
    viewer = Viewer(args, [args.viewer, "Z:" + str(folder).replace("/", "\\")])
    try:
        playlist = wait_for(lambda: next((w for w in viewer.driver.top_windows()
                                          if w[1] == viewer.driver.pid and w[4] == "Play List" and w[2]), None),
                            "the play list of the folder (CMS Open)")
        rc, out = viewer.driver.run("lines", playlist[0], IDC_LIST_PLAY)
        entries = [unquote(line.strip()[1:-1]) for line in out.splitlines() if line.strip()]
        assert rc == 0 and sorted(e.rsplit("\\", 1)[-1] for e in entries) == sorted(names), entries
        assert all(e.rsplit("\\", 1)[0].endswith("\\" + folder.name) for e in entries), entries
        assert viewer.title() == VERSION_TITLE, viewer.title()
        assert not viewer.driver.dialogs(), viewer.driver.dialogs()
        viewer.listbox = next(c for c in viewer.driver.children(playlist[0]) if c[1] == IDC_LIST_PLAY)[0]
        double_click_entry(viewer, entries.index(next(e for e in entries if e.endswith(names[0]))))
        viewer.enter_password(PASSWORD)
        wait_for(lambda: (viewer.title() or "").endswith(names[0]), "the backup to open")
        viewer.wait_status("PLAY >", "PAUSE")
        viewer.answer_boxes()
        viewer.quit()
    finally:
        if viewer.process.poll() is None:
            viewer.process.kill()


def channel_model(args):
    """A per-channel-model backup (one thread per channel) through the play list."""
    work = pathlib.Path(args.work)
    folder = work / "channel_folder"
    folder.mkdir(parents=True, exist_ok=True)
    # The play list takes a folder's ".exe" files; the reader goes by the
    # content, so a plain backup under that name opens as it is.
    (folder / "ndap_6s.exe").write_bytes((pathlib.Path(args.fixtures) / "playback_ndap_6s.rmv").read_bytes())
    viewer = Viewer(args, [args.viewer, "Z:" + str(folder).replace("/", "\\")])
    try:
        playlist = wait_for(lambda: next((w for w in viewer.driver.top_windows()
                                          if w[1] == viewer.driver.pid and w[4] == "Play List" and w[2]), None),
                            "the play list")
        listbox = next(c for c in viewer.driver.children(playlist[0]) if c[1] == IDC_LIST_PLAY)
        viewer.driver.post(listbox[0], WM_LBUTTONDBLCLK, 1, (4 << 16) | 8)
        wait_for(lambda: (viewer.title() or "").endswith("ndap_6s.exe"), "the backup to open")
        viewer.wait_status("PLAY >")
        first = wait_for(viewer.start_mark_seconds, "the time of a picture")
        # This model doubles the speed from normal play, and rewinds at double speed.
        viewer.press(IDC_BTN_FF)
        viewer.wait_status("PLAY >>")
        # Rewinding from a few seconds in lasts long enough to be seen before
        # it pauses at the start of the data.
        wait_for(lambda: (viewer.start_mark_seconds() or 0) >= first + 3, "fast play to move on three seconds")
        viewer.press(IDC_BTN_REW)
        viewer.wait_status("<< REW")
        viewer.press(IDC_BTN_PAUSE)
        viewer.wait_status("PAUSE")
        viewer.press(IDC_BTN_PLAY)
        viewer.wait_status("PLAY >")
        viewer.answer_boxes()
        viewer.quit()
    finally:
        if viewer.process.poll() is None:
            viewer.process.kill()


def start_cms(args, folder):
    """The viewer in "CMS Open" on folder, and its play list's list box."""
    viewer = Viewer(args, [args.viewer, "Z:" + str(folder).replace("/", "\\")])
    playlist = wait_for(lambda: next((w for w in viewer.driver.top_windows()
                                      if w[1] == viewer.driver.pid and w[4] == "Play List" and w[2]), None),
                        "the play list")
    viewer.listbox = next(c for c in viewer.driver.children(playlist[0]) if c[1] == IDC_LIST_PLAY)[0]
    return viewer


def double_click_entry(viewer, index):
    rc, out = viewer.driver.run("send", viewer.listbox, LB_GETITEMHEIGHT, 0, 0)
    assert rc == 0 and int(out) > 0, (rc, out)
    height = int(out)
    viewer.driver.post(viewer.listbox, WM_LBUTTONDBLCLK, 1, ((index * height + height // 2) << 16) | 8)


def grid_cells(viewer):
    """How many channel windows of the display control have an area: its division."""
    driver = viewer.driver
    draws = [c[0] for c in driver.children(viewer.main) if c[1] == 0 and c[2] == "AfxLayerWnd"]
    if not draws:
        return 0
    draw = max(draws, key=lambda h: area(rect_of(driver, h)))
    rows = [tuple(map(int, line.split()[1:])) for line in driver.run("rects", draw)[1].splitlines()]
    return sum(1 for r in rows if area(r) > 0)


class StatusWatch:
    """Records every text the status line shows, from before an open on.

    A fixture's data plays for about two seconds; polled only after the
    title has been read, its "PLAY >" can be over already."""

    def __init__(self, viewer):
        self.viewer = viewer
        self.seen = []
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.stopped.is_set():
            text = self.viewer.status()
            if not self.seen or self.seen[-1] != text:
                self.seen.append(text)
            time.sleep(POLL_S)

    def stop(self):
        self.stopped.set()
        self.thread.join()
        return self.seen


def copy_as_exe(args, folder, fixture, name):
    """The play list takes a folder's ".exe" files; the reader goes by the content."""
    (folder / name).write_bytes((pathlib.Path(args.fixtures) / fixture).read_bytes())


def unexpected_boxes(viewer):
    return [t for t in viewer.answer_boxes() if "Sound Device Error" not in t]


# (fixture, password, cells of the initial division): the division button
# follows the device code alone, whatever the device type's channel count.
OPENED = [
    ("main_plain.rmv", None, 4),               # V2 plain, code 81: 2 x 2
    ("main_ndap.rmv", None, 9),                # V2 plain, code 124 (8 channels): 3 x 3
    ("dev_133_v1.exe", None, 16),              # V1 self-playing, code 133, not in any list: 4 x 4
    ("main_exe.exe", PASSWORD, 4),             # V2 BK_ODD with a good trailer, password
    ("fault_trailer_beyond.exe", None, 4),     # trailer end past the file: read to the file's end
]


def open_division(args):
    work = pathlib.Path(args.work)
    for fixture, password, cells in OPENED:
        folder = work / ("div_" + fixture.split(".")[0])
        folder.mkdir(parents=True, exist_ok=True)
        name = fixture.split(".")[0] + ".exe"
        copy_as_exe(args, folder, fixture, name)
        # One entry a list: the end of its data has nothing to move on to.
        viewer = start_cms(args, folder)
        watch = StatusWatch(viewer)
        try:
            double_click_entry(viewer, 0)
            if password:
                viewer.enter_password(password)
            wait_for(lambda: (viewer.title() or "").endswith(name), f"{name} to open")
            # Playing, or (a ring-model backup of two seconds) already past
            # its end: the line goes from its idle text to "PAUSE" by itself
            # only when the play threads have run the data out.
            wait_for(lambda: {"PLAY >", "PAUSE"} & set(watch.seen), f"{name} to play")
            watch.stop()
            wait_for(lambda: grid_cells(viewer) == cells, f"{name}: {cells} channel windows")
            assert (viewer.title() or "").endswith(name), viewer.title()
            unexpected = unexpected_boxes(viewer)
            assert not unexpected, (name, unexpected)
            print(f"ok   {name}: title {viewer.title()!r}, {cells} cells, status {watch.seen}")
            viewer.quit()
        finally:
            watch.stop()
            if viewer.process.poll() is None:
                viewer.process.kill()


FORMAT_MISMATCH = "File format does not fit or does not support the version of the backup files."
READ_FAIL = "File Read Fail"
DATA_DAMAGED = "The backup data is incomplete or damaged."


def damaged_copy(args, folder, fixture, name, keep=None, zero=None):
    """A fixture written into the folder cut to its first keep bytes (negative: without its last
    -keep), and with the slice zero = (start, end) zeroed (as Python slices it)."""
    data = bytearray((pathlib.Path(args.fixtures) / fixture).read_bytes())
    if zero is not None:
        start, end, _ = slice(*zero).indices(len(data))
        data[start:end] = bytes(end - start)
    if keep is not None:
        data = data[:keep]
    (folder / name).write_bytes(bytes(data))


# (entry, fixture, keep, zero, password, the message): sorted by name in the list.
DAMAGED = [
    ("a_trailer_magic.exe", "fault_trailer_magic.exe", None, None, None, DATA_DAMAGED),
    ("b_trailer_below_start.exe", "fault_trailer_below_start.exe", None, None, None, DATA_DAMAGED),
    ("d_exe_cut_in_header.exe", "fault_truncated_header.exe", None, None, None, READ_FAIL),
    ("e_exe_cut_in_data.exe", "main_exe.exe", -4000, None, PASSWORD, DATA_DAMAGED),
    ("f_exe_trailer_zeroed.exe", "main_exe.exe", None, (-8, None), PASSWORD, DATA_DAMAGED),
    ("g_plain_cut_at_57.exe", "main_plain.rmv", 57, None, None, READ_FAIL),
    ("h_plain_header_zeroed.exe", "main_plain.rmv", None, (0, 768), None, FORMAT_MISMATCH),
]


def open_failures(args):
    folder = pathlib.Path(args.work) / "failures"
    # The play list shows every file of the folder: one left by an earlier
    # run of another version of this test would be an entry too many.
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    for name, fixture, keep, zero, _, _ in DAMAGED:
        damaged_copy(args, folder, fixture, name, keep, zero)
    # Sorted by name in the list; the sound entry is last, so the end of its
    # data never moves on to another entry.
    entries = [d[0] for d in DAMAGED] + ["c_protected.exe", "z_plain.exe"]
    copy_as_exe(args, folder, "main_exe.exe", "c_protected.exe")
    copy_as_exe(args, folder, "main_plain.rmv", "z_plain.exe")
    entries.sort()
    good = len(entries) - 1
    viewer = start_cms(args, folder)
    # A double click lands on an entry only once the list holds them all.
    wait_for(lambda: viewer.driver.run("send", viewer.listbox, LB_GETCOUNT, 0, 0)[1].strip() == str(len(entries)),
             "the play list to hold every entry")
    try:
        def open_good():
            watch = StatusWatch(viewer)
            try:
                double_click_entry(viewer, good)
                wait_for(lambda: (viewer.title() or "").endswith(entries[good]), "the sound entry to open")
                wait_for(lambda: {"PLAY >", "PAUSE"} & set(watch.seen), "the sound entry to play")
            finally:
                watch.stop()

        def failed(what):
            # The title leaves the backup's name only when the open has
            # returned, so a message box of that open would be up by now.
            wait_for(lambda: viewer.title() == VERSION_TITLE, f"the failed open of {what}")
            assert not viewer.driver.dialogs(), (what, viewer.driver.dialogs())

        for name, _, _, _, password, message in DAMAGED:
            open_good()
            double_click_entry(viewer, entries.index(name))
            if password:
                viewer.enter_password(password)
            box = viewer.wait_dialog("box", f"the message of {name}")
            assert message in box[2], (name, box)
            viewer.driver.command(box[0], IDOK)
            failed(name)
            print(f"ok   {name}: {message!r}")

        # A wrong password, its one box, then Cancel: no second box.
        open_good()
        double_click_entry(viewer, entries.index("c_protected.exe"))
        viewer.enter_password(WRONG_PASSWORD)
        box = viewer.wait_dialog("box", "the Invalid Password box")
        assert "Invalid Password" in box[2], box
        viewer.driver.command(box[0], IDOK)
        hwnd = viewer.wait_dialog("password", "the password dialog again")[0]
        viewer.driver.command(hwnd, IDCANCEL)
        failed("c_protected.exe")

        # The viewer is still whole: the sound entry opens and plays.
        open_good()
        unexpected = unexpected_boxes(viewer)
        assert not unexpected, unexpected
        viewer.quit()
    finally:
        if viewer.process.poll() is None:
            viewer.process.kill()


# Sizes the main window alternates between while playing: larger than the
# screen, and below the minimum the window keeps to.
RESIZE_SIZES = ((1623, 1277), (400, 300))
RESIZE_COUNT = 40
CAPTURE_COUNT = 15
# How long a window that is merely busy may take to answer a message.
ANSWER_S = 5.0


def answers(viewer):
    """True when the main window handles a message within ANSWER_S (the driver's own limit)."""
    rc, _ = viewer.driver.run("send", viewer.main, 0, 0, 0)  # WM_NULL
    return rc == 0


def keep_playing(viewer):
    """Play again from the start whenever the backup has run out."""
    if viewer.status() == "PAUSE":
        viewer.seek(0)
        viewer.press(IDC_BTN_PLAY)


def ddraw_resize(args):
    work = pathlib.Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    program = pathlib.Path(args.viewer).read_bytes()
    backup = str(work / "ddraw_resize.exe")
    write_backup(args, backup, 8, program)
    viewer = Viewer(args, [backup], ddraw=True)
    try:
        viewer.enter_password(PASSWORD)
        viewer.wait_status("PLAY >")
        for i in range(RESIZE_COUNT):
            width, height = RESIZE_SIZES[i % 2]
            viewer.driver.run("move", viewer.main, 0, 0, width, height)
            assert answers(viewer), f"no answer after resize {i + 1} to {width}x{height}"
            keep_playing(viewer)
        for i in range(CAPTURE_COUNT):
            viewer.press(IDC_BTN_CAPTURE)
            box = wait_for(lambda: next((d for d in viewer.driver.dialogs() if d[1] == "box"), None),
                           f"the message of capture {i + 1}", ANSWER_S * 2)
            viewer.driver.command(box[0], IDOK)
            wait_for(lambda: not viewer.driver.dialogs(), "the capture message to close")
            assert answers(viewer), f"no answer after capture {i + 1}"
            keep_playing(viewer)
        print(f"ok   {RESIZE_COUNT} resizes and {CAPTURE_COUNT} captures while playing in DirectDraw mode")
        viewer.quit()
    finally:
        if viewer.process.poll() is None:
            viewer.process.kill()


def write_stream_backup(path, args, seconds, program):
    """A 1-channel self-playing backup without a password, of the recorder whose sound streams
    through the block queue (type 17, 16-bit PCM)."""
    ctx = mf.Context(os.path.dirname(path), bytes.fromhex(args.salt), args.streams, program)
    header = bw.Header(version=2, device_code=20000, model_name="X20000", string_format=0,
                       channel_names=["Kamera 1"], salt=ctx.salt)
    backup = bw.Backup(header, form="exe", device_type=17, program=program)
    mf.write_av(ctx, backup, b"`NDS", (0,), audio="s16", seconds=seconds)
    backup.build(path, mf.expect(True, 17, 8))


def exit_sound_stalled(args):
    """Quit while the sound server answers nothing, with the sound looping in the ring and streamed
    through the block queue: the program leaves the sound device's close to end on its own, says so,
    and ends with exit code 0 while the server is still stopped."""
    work = pathlib.Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    program = pathlib.Path(args.viewer).read_bytes()
    cases = {"ring": (lambda path: write_backup(args, path, 30, program), PASSWORD),
             "block queue": (lambda path: write_stream_backup(path, args, 30, program), None)}
    for what, (write, password) in cases.items():
        backup = str(work / f"{what.replace(' ', '_')}.exe")
        write(backup)
        log = work / f"{what.replace(' ', '_')}_stderr.log"
        with SoundServer(work / "sound_server") as server, open(log, "wb") as stderr:
            viewer = Viewer(args, [backup], env=dict(server.env, VIEWER_WINEDEBUG="-all,warn+seh"), stderr=stderr)
            try:
                if password:
                    viewer.enter_password(password)
                viewer.wait_status("PLAY >")
                wait_for(server.playing_streams, f"{what}: the program's sound on the test's own server")
                server.stop()
                viewer.press(IDC_BTN_QUIT)
                box = viewer.wait_dialog("box", "the quit question")
                viewer.driver.command(box[0], IDYES)
                ends_past_stalled_sound(viewer.process, log)
                print(f"ok   {what}")
            finally:
                if viewer.process.poll() is None:
                    viewer.process.kill()


def size(args):
    n = os.path.getsize(args.viewer)
    assert n < MAX_PROGRAM_SIZE, f"{args.viewer} is {n} bytes, the limit is {MAX_PROGRAM_SIZE}"
    print(f"ok   {args.viewer}: {n} bytes")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("scenario", choices=["self_playing", "cms_open", "channel_model", "open_division",
                                         "open_failures", "ddraw_resize", "quoted_folder", "exit_sound_stalled",
                                         "size"])
    ap.add_argument("--viewer", required=True)
    ap.add_argument("--driver")
    ap.add_argument("--wine")
    ap.add_argument("--salt")
    ap.add_argument("--streams")
    ap.add_argument("--work")
    ap.add_argument("--documents")
    ap.add_argument("--fixtures")
    args = ap.parse_args()
    {"self_playing": self_playing, "cms_open": cms_open, "channel_model": channel_model,
     "open_division": open_division, "open_failures": open_failures, "ddraw_resize": ddraw_resize,
     "quoted_folder": quoted_folder, "exit_sound_stalled": exit_sound_stalled, "size": size}[args.scenario](args)


if __name__ == "__main__":
    main()
