#!/usr/bin/env python3
"""What the viewer puts on the X screen, as users run it: no draw-path override.

    viewer_screen_e2e.py pictures|pictures_no_ddraw|wheel_zoom|paused_single --viewer EXE
                                  --driver EXE --wine RUN --salt HEX --streams DIR --work DIR
                                  --documents DIR

A self-playing 4-channel backup, whose channels show different test patterns,
plays to its end and pauses on each channel's last picture. Then an X
screenshot of the test display and the program's own still capture are each
compared, channel window by channel window, with the host ffmpeg's decode of
that channel's stream scaled to the window: the picture shown must be one of
the channel's own (a PSNR bound, the caption rows left out) and far from the
other channels', and the caption's red text must be there. The whole run goes
with Wine's X driver tracing the X errors it handles: no request that puts
pixels on the screen may fail (every present into a child window does), and
no X error may go unhandled.

pictures_no_ddraw: the same, run as on a Windows whose DirectDraw cannot be set up: presents into
child windows taken as shown (the Windows answer) and ddraw.dll disabled. The display control must
say it draws through GDI and show the same pictures.

wheel_zoom: channel 1 shown alone and paused, ten wheel notches over it: the
window shows the host decode of the zoom source stretched to it.

paused_single: paused in the grid, then channel 1 shown alone: the window is
at once as close to the host decode as after playing alone.

paused_maximise: paused in the 4 x 4 grid, then the window maximised: channel
1's larger cell shows the whole picture, not the small cell's picture enlarged.

grid_after_single: playing in the 2 x 2 grid, channel 1 shown alone and the
grid again, in bursts, quiet and beside busy processes: the screenshots taken
as soon as the grid is back show every channel in its own cell, none of them
a part of channel 1's enlarged picture.

grid_pace: playing in the 2 x 2 grid, channel 1 shown alone with its sound,
then the grid again: the grid plays on at the pace it kept before.
"""

import argparse
import contextlib
import math
import os
import pathlib
import re
import subprocess
import sys
import time

import viewer_e2e as ve

# Rows at the top of a channel window that the captions may cover.
CAPTION_ROWS = 40
# Every third pixel both ways: plenty for flat test patterns, and quick.
STEP = 3
# The channel's own picture, scaled by the viewer and by ffmpeg: measured at
# 32-36 dB; a black window (3 dB) or another channel's picture (4-7 dB)
# stays far below.
MIN_PSNR_DB = 22.0
MARGIN_DB = 6.0
# The pictures of the backups these scenarios write.
MAIN_SIZE = (704, 576)
# Wine's X driver handles every X error itself: one it does not expect ends
# the program ("X protocol error", or Xlib's own report), the rest it traces as
# "got ignored error E req R". Presents into a child window, whose drawable is
# 0 here, fail on the requests that draw (BadDrawable on X_CopyArea, one per
# present); errors of GC bookkeeping on that drawable come with every child
# window's drawing context in both draw modes and show nothing missing.
WINEDEBUG_CHANNELS = "trace+x11drv"
X_FATAL = re.compile(r"X protocol error|X Error of failed request")
X_IGNORED = re.compile(r"got ignored error (\d+) req (\d+)")
# X_CopyArea, X_CopyPlane, X_PolyFillRectangle, X_PutImage, X_PolyText8,
# X_PolyText16, X_ImageText8, X_ImageText16: requests that put pixels on the
# screen.
X_DRAWING_REQUESTS = {62, 63, 70, 72, 74, 75, 76, 77}


class LoggedViewer(ve.Viewer):
    """The viewer as users get it, with its Wine error reports kept."""

    def __init__(self, args, command_line, log_path, without_ddraw=False):
        env = dict(os.environ)
        env.pop("VIEWER_CHILD_PRESENTS", None)
        env.pop("VIEWER_WINE_DLL_OVERRIDES", None)
        env["VIEWER_WINEDEBUG"] = WINEDEBUG_CHANNELS
        if without_ddraw:
            # Windows' drawing path, made to fail; "warn+seh" shows the control's debug line.
            env["VIEWER_CHILD_PRESENTS"] = "1"
            env["VIEWER_WINE_DLL_OVERRIDES"] = "ddraw=d"
            env["VIEWER_WINEDEBUG"] += ",warn+seh"
        self.driver = ve.Driver(args.wine, args.driver)
        self.boxes = []
        old_pids = self.driver.viewer_pids()
        with open(log_path, "wb") as log:
            self.process = subprocess.Popen([args.wine, "--display", *command_line], env=env,
                                            stdout=subprocess.DEVNULL, stderr=log)
        self.main = ve.wait_for(lambda: self.driver.main_window(old_pids), "the main window")


def screenshot(display):
    """The whole X screen: (width, height, rgb bytes)."""
    data = subprocess.run(["import", "-display", display, "-window", "root", "-depth", "8", "ppm:-"],
                          stdout=subprocess.PIPE, check=True).stdout
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    assert m, "not a PPM image"
    width, height = int(m.group(1)), int(m.group(2))
    return width, height, data[m.end():]


def screen_rows(shot):
    width, height, pixels = shot
    return [pixels[y * width * 3:(y + 1) * width * 3] for y in range(height)]


def bmp_rows_rgb(path):
    """A 24-bit BMP's rows top-down as rgb bytes."""
    width, height, bits, rows = ve.read_bmp(path)
    assert bits == 24, bits
    out = []
    for row in rows:
        rgb = bytearray(len(row))
        rgb[0::3], rgb[1::3], rgb[2::3] = row[2::3], row[1::3], row[0::3]
        out.append(bytes(rgb))
    return width, height, out


def host_frames(stream, filters, size):
    """The host decode of the stream's pictures through the ffmpeg filters, which leave them at
    size: rgb24 frames."""
    w, h = size
    out = subprocess.run(["ffmpeg", "-v", "error", "-i", stream, "-vf", filters,
                          "-pix_fmt", "rgb24", "-f", "rawvideo", "-"], stdout=subprocess.PIPE, check=True).stdout
    n = w * h * 3
    return [out[i:i + n] for i in range(0, len(out) - n + 1, n)]


def reference_frames(stream, width, height):
    """The host ffmpeg's decode of the stream scaled to width x height, rgb24 frames."""
    return host_frames(stream, f"scale={width}:{height}:flags=area", (width, height))


def cell_samples(rows, origin, size):
    """The compared samples of a channel window at origin in rows: a flat list."""
    x0, y0 = origin
    w, h = size
    samples = []
    for y in range(CAPTION_ROWS, h, STEP):
        row = rows[y0 + y]
        for x in range(0, w, STEP):
            i = 3 * (x0 + x)
            samples.append(row[i:i + 3])
    return b"".join(samples)


def frame_samples(frame, size):
    w, h = size
    samples = []
    for y in range(CAPTION_ROWS, h, STEP):
        for x in range(0, w, STEP):
            i = 3 * (y * w + x)
            samples.append(frame[i:i + 3])
    return b"".join(samples)


def psnr(a, b):
    total = sum((x - y) * (x - y) for x, y in zip(a, b))
    if total == 0:
        return 99.0
    return 10 * math.log10(255 * 255 * len(a) / total)


def has_red_caption(rows, origin):
    """Red text with its black outline in the caption's corner of a channel window."""
    x0, y0 = origin
    for y in range(3, 20):
        row = rows[y0 + y]
        for x in range(3, 120):
            r, g, b = row[3 * (x0 + x):3 * (x0 + x) + 3]
            if r >= 200 and g <= 60 and b <= 60:
                return True
    return False


def channel_windows(viewer):
    """(display control's screen rect, the visible channel windows' screen rects in reading order)."""
    driver = viewer.driver
    draws = [c for c in driver.children(viewer.main) if c[1] == 0 and c[2] == "AfxLayerWnd"]
    draw = max(draws, key=lambda c: ve.area(ve.rect_of(driver, c[0])))
    cells = sorted((r for r in (ve.rect_of(driver, c[0]) for c in driver.children(draw[0])) if ve.area(r) > 0),
                   key=lambda r: (r[1], r[0]))
    return ve.rect_of(driver, draw[0]), cells


def compare(what, rows, offset, cells, refs):
    """Each channel window's picture against every frame of each channel; fails unless every
    window shows its own channel. offset: the screen position of rows[0][0]."""
    report = []
    for channel, cell in enumerate(cells):
        size = (cell[2] - cell[0], cell[3] - cell[1])
        origin = (cell[0] - offset[0], cell[1] - offset[1])
        shown = cell_samples(rows, origin, size)
        best = {c: max(psnr(shown, frame_samples(f, size)) for f in refs[c][size]) for c in refs}
        own = best[channel]
        other = max(v for c, v in best.items() if c != channel)
        report.append(f"CH{channel + 1}: own {own:.1f} dB, best other {other:.1f} dB")
        assert own >= MIN_PSNR_DB and own >= other + MARGIN_DB, \
            f"{what}: channel {channel + 1} does not show its own picture ({'; '.join(report)})"
        assert has_red_caption(rows, origin), f"{what}: no red caption in channel {channel + 1}"
    print(f"{what}: " + "; ".join(report))


def pictures_no_ddraw(args):
    pictures(args, without_ddraw=True)


def pictures(args, without_ddraw=False):
    work = pathlib.Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    program = pathlib.Path(args.viewer).read_bytes()
    backup = str(work / "screen_pictures.exe")
    _, sources = ve.write_backup(args, backup, 3, program)
    log_path = work / "wine_stderr.log"
    display = os.environ["VIEWER_TEST_DISPLAY"]
    viewer = LoggedViewer(args, [backup], log_path, without_ddraw)
    try:
        viewer.enter_password(ve.PASSWORD)
        viewer.wait_status("PLAY >")
        # The end of the data: every channel keeps its last picture.
        viewer.wait_status("PAUSE")
        draw_rect, cells = channel_windows(viewer)
        assert len(cells) == 4, cells
        refs = {}
        for channel in range(4):
            stream = sources["video"][channel][1]
            refs[channel] = {}
            for cell in cells:
                size = (cell[2] - cell[0], cell[3] - cell[1])
                if size not in refs[channel]:
                    refs[channel][size] = reference_frames(stream, *size)

        # The screen may take a moment to show the last pictures.
        seen = []

        def screen_matches():
            try:
                compare("screen", screen_rows(screenshot(display)), (0, 0), cells, refs)
                return True
            except AssertionError as e:
                seen[:] = [str(e)]
                return False
        ve.wait_for(screen_matches, lambda: seen[-1] if seen else "the screenshot")

        since = time.time()
        viewer.press(ve.IDC_BTN_CAPTURE)
        box = viewer.wait_dialog("box", "the capture message")
        text = " ".join(box[2])
        viewer.driver.command(box[0], ve.IDOK)
        name = re.search(r"(Viewer_[0-9_]+\.bmp)", text).group(1)
        candidates = [pathlib.Path(args.documents) / "CMS" / "Capture" / name,
                      pathlib.Path(args.documents) / "Documents" / "CMS" / "Capture" / name]
        found = ve.wait_for(lambda: next((p for p in candidates if p.exists() and p.stat().st_mtime >= since - 2),
                                         None), "the capture file")
        width, height, rows = bmp_rows_rgb(found)
        assert abs(width - (draw_rect[2] - draw_rect[0])) <= 2, (width, draw_rect)
        compare("still capture", rows, (draw_rect[0], draw_rect[1]), cells, refs)
        viewer.quit()
    finally:
        if viewer.process.poll() is None:
            viewer.process.kill()
    lines = log_path.read_text(errors="replace").splitlines()
    fatal = [line for line in lines if X_FATAL.search(line)]
    ignored = {}
    for line in lines:
        m = X_IGNORED.search(line)
        if m:
            key = (int(m.group(1)), int(m.group(2)))
            ignored[key] = ignored.get(key, 0) + 1
    drawing = {k: n for k, n in ignored.items() if k[1] in X_DRAWING_REQUESTS}
    print(f"X errors Wine handled, by (error, request): {dict(sorted(ignored.items()))}")
    assert not fatal, f"{len(fatal)} X protocol errors, first: {fatal[:3]}"
    assert not drawing, f"X errors on requests that draw, by (error, request): {drawing}"
    if without_ddraw:
        text = "\n".join(lines)
        assert "Create DRAW_GDI" in text and "Create DRAW_DDRAW" not in text, \
            "the display control did not say it fell back to GDI"
        print("the display control fell back to GDI")


WM_LBUTTONDBLCLK = 0x0203
WM_MOUSEWHEEL = 0x020A
WHEEL_DELTA = 120
# The main window's zoom: level L shows (ZOOM_STEPS - L) / ZOOM_STEPS of the picture each way.
ZOOM_STEPS = 30
# Notches turned forward over the channel shown alone, and where (fractions
# of its window).
WHEEL_NOTCHES = 10
WHEEL_AT = (0.3, 0.35)


def wheel_zoom_source(picture, window, point, notches):
    """The zoom source after notches forward at point (screen pixels) over window, as the main
    window works it out notch by notch from the whole picture, the picture point under the
    cursor staying under it: (left, top, right, bottom)."""
    width, height = picture
    zoom = (0, 0, width, height)
    wx, wy = window[2] - window[0], window[3] - window[1]
    px = min(max(point[0] - window[0], 0), wx)
    py = min(max(point[1] - window[1], 0), wy)

    def side(start, end, far, level, at, size):
        new = 2 * ((ZOOM_STEPS - level) * far // ZOOM_STEPS // 2 + 1)
        under = min(max(start + (end - start) * at // size, 0), far)
        first = under - new * at // size
        return min(max(first, 0), far), min(max(first + new, 0), far)
    for level in range(1, notches + 1):
        left, right = side(zoom[0], zoom[2], width, level, px, wx)
        top, bottom = side(zoom[1], zoom[3], height, level, py, wy)
        zoom = (left, top, right, bottom)
    return zoom


def cropped_frames(stream, crop, size):
    """The host decode of a part of the stream's pictures, stretched to size: rgb24 frames."""
    x0, y0, x1, y1 = crop
    w, h = size
    return host_frames(stream, f"crop={x1 - x0}:{y1 - y0}:{x0}:{y0},scale={w}:{h}:flags=bilinear", size)


def best_psnr(display, cell, frames):
    size = (cell[2] - cell[0], cell[3] - cell[1])
    shown = cell_samples(screen_rows(screenshot(display)), (cell[0], cell[1]), size)
    return max(psnr(shown, frame_samples(f, size)) for f in frames)


IDC_BTN_DIV16 = 1016


def open_paused_grid(args, seconds, division=None):
    """A 4-channel backup played to its end in its grid (or in the division button's, pressed
    as it starts): (viewer, sources, the grid's cells, channel 1's window)."""
    work = pathlib.Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    program = pathlib.Path(args.viewer).read_bytes()
    backup = str(work / "screen_single.exe")
    _, sources = ve.write_backup(args, backup, seconds, program)
    viewer = ve.Viewer(args, [backup])
    viewer.enter_password(ve.PASSWORD)
    viewer.wait_status("PLAY >")
    if division:
        viewer.press(division)
    viewer.wait_status("PAUSE")
    _, cells = channel_windows(viewer)
    assert len(cells) == (16 if division == IDC_BTN_DIV16 else 4), cells
    draw = max((c for c in viewer.driver.children(viewer.main) if c[1] == 0 and c[2] == "AfxLayerWnd"),
               key=lambda c: ve.area(ve.rect_of(viewer.driver, c[0])))
    first = next(c[0] for c in viewer.driver.children(draw[0]) if ve.rect_of(viewer.driver, c[0]) == cells[0])
    return viewer, sources, cells, first


def open_single_channel(args, seconds, division=None):
    """open_paused_grid, then channel 1 shown alone by a double click: (viewer, sources, the
    window alone, channel 1's grid cell), screen rectangles."""
    viewer, sources, cells, first = open_paused_grid(args, seconds, division)
    viewer.driver.post(first, WM_LBUTTONDBLCLK, 1, (5 << 16) | 5)
    ve.wait_for(lambda: len(channel_windows(viewer)[1]) == 1, "channel 1 shown alone")
    return viewer, sources, channel_windows(viewer)[1][0], cells[0]


def wheel_zoom(args):
    """The wheel over the channel shown alone zooms what the screen shows: after ten notches
    the window shows the host decode of the zoom source stretched to it, far closer than the
    whole picture."""
    display = os.environ["VIEWER_TEST_DISPLAY"]
    viewer, sources, cell, _ = open_single_channel(args, 3)
    try:
        # Played again alone to its end: whole pictures, paused on the last.
        viewer.press(ve.IDC_BTN_PLAY)
        viewer.wait_status("PLAY >")
        viewer.wait_status("PAUSE")
        stream = sources["video"][0][1]
        size = (cell[2] - cell[0], cell[3] - cell[1])
        whole = cropped_frames(stream, (0, 0) + MAIN_SIZE, size)
        seen = []

        def shows(frames, floor):
            seen.append(best_psnr(display, cell, frames))
            return seen[-1] >= floor
        ve.wait_for(lambda: shows(whole, MIN_PSNR_DB), lambda: f"the whole picture alone: {seen[-3:]} dB")
        unzoomed = seen[-1]

        point = (cell[0] + int(size[0] * WHEEL_AT[0]), cell[1] + int(size[1] * WHEEL_AT[1]))
        wheel = [viewer.main, WM_MOUSEWHEEL, WHEEL_DELTA << 16, (point[1] << 16) | point[0]]
        viewer.driver.run("post", *(wheel * WHEEL_NOTCHES))
        source = wheel_zoom_source(MAIN_SIZE, cell, point, WHEEL_NOTCHES)
        zoomed = cropped_frames(stream, source, size)
        seen.clear()
        ve.wait_for(lambda: shows(zoomed, MIN_PSNR_DB), lambda: f"the zoom source {source}: {seen[-3:]} dB")
        against_whole = best_psnr(display, cell, whole)
        print(f"whole picture alone {unzoomed:.1f} dB; after {WHEEL_NOTCHES} notches the source {source}: "
              f"{seen[-1]:.1f} dB, the whole picture {against_whole:.1f} dB")
        assert seen[-1] >= against_whole + MARGIN_DB, (seen[-1], against_whole)
        viewer.quit()
    finally:
        if viewer.process.poll() is None:
            viewer.process.kill()


def grid_frames(stream, grid, size):
    """The host decode scaled to a grid cell, then stretched to size: what the cell's picture
    looks like enlarged. rgb24 frames."""
    gw, gh = grid[2] - grid[0], grid[3] - grid[1]
    w, h = size
    return host_frames(stream, f"scale={gw}:{gh}:flags=area,scale={w}:{h}:flags=bilinear", size)


# A picture shown whole must be this much closer to the host decode of whole
# pictures than to that of the grid cell's picture enlarged, and the other
# way round.
SHARPNESS_MARGIN_DB = 1.0


def sharpness(display, stream, cell, grid):
    """A measure of the window at cell, once its picture stays the same: (dB against the host
    decode of whole pictures, dB against that of the grid cell's picture enlarged)."""
    size = (cell[2] - cell[0], cell[3] - cell[1])
    whole = cropped_frames(stream, (0, 0) + MAIN_SIZE, size)
    enlarged = grid_frames(stream, grid, size)

    def measure(what):
        seen = []

        def settled():
            seen.append((best_psnr(display, cell, whole), best_psnr(display, cell, enlarged)))
            return len(seen) >= 3 and seen[-1][0] >= MIN_PSNR_DB and seen[-1] == seen[-2]
        ve.wait_for(settled, lambda: f"{what}: {seen[-3:]} dB")
        return seen[-1]
    return measure


def paused_single(args):
    """Paused in the grid, then one channel shown alone: at once its window shows the whole
    picture, as after playing alone, not the grid cell's picture enlarged."""
    display = os.environ["VIEWER_TEST_DISPLAY"]
    # Cells this small get pictures made at their size straight from the
    # decoder (a deinterlaced picture only from half its height down).
    viewer, sources, cell, grid = open_single_channel(args, 4, IDC_BTN_DIV16)
    try:
        measure = sharpness(display, sources["video"][0][1], cell, grid)
        paused = measure("the paused picture alone")

        viewer.press(ve.IDC_BTN_PLAY)
        viewer.wait_status("PLAY >")
        viewer.wait_status("PAUSE")
        played = measure("the played picture alone")
        print(f"channel 1 alone against whole pictures / the {grid[2] - grid[0]}x{grid[3] - grid[1]} grid cell's "
              f"enlarged: paused from the grid {paused[0]:.2f} / {paused[1]:.2f} dB, "
              f"after playing alone {played[0]:.2f} / {played[1]:.2f} dB")
        assert played[0] >= played[1] + SHARPNESS_MARGIN_DB, ("the measure cannot tell them apart", played)
        assert paused[0] >= paused[1] + SHARPNESS_MARGIN_DB, ("paused: the grid cell's picture enlarged", paused)
        viewer.quit()
    finally:
        if viewer.process.poll() is None:
            viewer.process.kill()


IDC_BTN_MAXIMIZE = 1001


def paused_maximise(args):
    """Paused in the 4 x 4 grid, then the window maximised: channel 1's cell, now larger than
    the picture it kept, shows the whole picture, as after playing at that size."""
    display = os.environ["VIEWER_TEST_DISPLAY"]
    viewer, sources, cells, first = open_paused_grid(args, 4, IDC_BTN_DIV16)
    try:
        small = cells[0]
        viewer.press(IDC_BTN_MAXIMIZE)
        cell = ve.wait_for(lambda: (lambda r: r if ve.area(r) > 2 * ve.area(small) else None)(
            ve.rect_of(viewer.driver, first)), "channel 1's cell to grow with the window")
        paused = sharpness(display, sources["video"][0][1], cell, small)("the paused picture in the larger cell")
        size = (cell[2] - cell[0], cell[3] - cell[1])
        print(f"channel 1's {size[0]}x{size[1]} cell against whole pictures / the "
              f"{small[2] - small[0]}x{small[3] - small[1]} cell's enlarged: {paused[0]:.2f} / {paused[1]:.2f} dB")
        assert paused[0] >= paused[1] + SHARPNESS_MARGIN_DB, ("the small cell's picture enlarged", paused)
        viewer.quit()
    finally:
        if viewer.process.poll() is None:
            viewer.process.kill()


# The grid after one channel alone. A cell is judged by the means of blocks
# of its picture below the captions: a moving pattern compared with every
# picture of its channel quickly enough for bursts of screenshots.
BLOCKS = (24, 16)
# A channel's own picture: measured at 18.5-32 dB; a part of channel 1's
# enlarged picture, or another channel's, at 4-9 dB.
MIN_BLOCK_DB = 14.0
SWITCH_ROUNDS = 6
# The grid's pace is measured over this many seconds of wall time, and must
# keep this share of the pace it had before.
PACE_SECONDS = 6.0
MIN_PACE_SHARE = 0.8
SHOTS_PER_SWITCH = 3
BUSY_PROCESSES = 8


def block_means(rows, origin, size):
    """The mean colour of each of BLOCKS over a window's picture below its captions: rgb bytes."""
    x0, y0 = origin
    w, h = size
    bw, bh = BLOCKS
    out = bytearray()
    for by in range(bh):
        top = y0 + CAPTION_ROWS + (h - CAPTION_ROWS) * by // bh
        bottom = y0 + CAPTION_ROWS + (h - CAPTION_ROWS) * (by + 1) // bh
        for bx in range(bw):
            left = x0 + w * bx // bw
            right = x0 + w * (bx + 1) // bw
            sums = [0, 0, 0]
            for y in range(top, bottom):
                row = rows[y]
                for c in range(3):
                    sums[c] += sum(row[3 * left + c:3 * right:3])
            count = (bottom - top) * (right - left)
            out += bytes(round(v / count) for v in sums)
    return bytes(out)


def block_frames(stream, window, cell=None):
    """The host decode scaled to window (a screen rect), cut to the part that cell (a screen rect
    inside it; the whole window unless given) shows below its caption rows, in BLOCKS: rgb24
    frames."""
    cell = cell or window
    w, h = window[2] - window[0], window[3] - window[1]
    cw, ch = cell[2] - cell[0], cell[3] - cell[1]
    x, y = cell[0] - window[0], cell[1] - window[1] + CAPTION_ROWS
    return host_frames(stream, f"scale={w}:{h}:flags=area,crop={cw}:{ch - CAPTION_ROWS}:{x}:{y},"
                       f"scale={BLOCKS[0]}:{BLOCKS[1]}:flags=area", BLOCKS)


@contextlib.contextmanager
def busy_processes(count):
    """count processes that spin beside the viewer, ended by their ids afterwards."""
    spinners = [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(count)]
    try:
        yield
    finally:
        for spinner in spinners:
            spinner.kill()
            spinner.wait()


def shown_cells(viewer, draw):
    """The display control's visible channel windows: {hwnd: screen rect}."""
    cells = {}
    for line in viewer.driver.run("tiles", draw)[1].splitlines():
        fields = line.split()
        rect = tuple(map(int, fields[3:7]))
        if fields[2] == "1" and ve.area(rect) > 0:
            cells[fields[0]] = rect
    return cells


def playing_grid(viewer):
    """The viewer's password entered and its 2 x 2 grid playing: the display control, the four
    cells top to bottom and left to right, and channel 1's window (in the first cell)."""
    viewer.enter_password(ve.PASSWORD)
    viewer.wait_status("PLAY >")
    draw = max((c for c in viewer.driver.children(viewer.main) if c[1] == 0 and c[2] == "AfxLayerWnd"),
               key=lambda c: ve.area(ve.rect_of(viewer.driver, c[0])))[0]
    grid = ve.wait_for(lambda: (lambda c: c if len(c) == 4 else None)(shown_cells(viewer, draw)), "the grid")
    cells = sorted(grid.values(), key=lambda r: (r[1], r[0]))
    return draw, cells, next(h for h, r in grid.items() if r == cells[0])


def grid_after_single(args):
    """Bursts of one channel alone and the grid again while playing, quiet and beside busy
    processes: every screenshot taken once the grid's windows are back in place shows each
    channel's own picture in its cell."""
    display = os.environ["VIEWER_TEST_DISPLAY"]
    work = pathlib.Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    backup = str(work / "screen_grid.exe")
    _, sources = ve.write_backup(args, backup, 30, pathlib.Path(args.viewer).read_bytes())
    viewer = ve.Viewer(args, [backup])
    try:
        draw, cells, first = playing_grid(viewer)
        size = (cells[0][2] - cells[0][0], cells[0][3] - cells[0][1])
        refs = {c: block_frames(sources["video"][c][1], cells[0]) for c in range(4)}
        shots = []
        alone_rect = []

        def switch_round(what):
            if viewer.status() != "PLAY >":
                # The rounds outlast the backup, which pauses at its end.
                viewer.press(ve.IDC_BTN_PLAY)
                viewer.wait_status("PLAY >")
            viewer.driver.post(first, WM_LBUTTONDBLCLK, 1, (5 << 16) | 5)
            alone_rect[:] = ve.wait_for(lambda: (lambda c: list(c.values()) if len(c) == 1 else None)(
                shown_cells(viewer, draw)), f"{what}: channel 1 shown alone")
            # Alone while its pictures move on, as a user looks at it (or
            # until the backup's end pauses it).
            alone = viewer.start_mark_seconds()
            seen = []

            def moved_on():
                seen.append((viewer.start_mark_seconds(), viewer.status()))
                return seen[-1][0] != alone or seen[-1][1] != "PLAY >"
            ve.wait_for(moved_on, lambda: f"{what}: channel 1 playing alone from {alone}, seen {seen[-3:]}")
            viewer.driver.post(first, WM_LBUTTONDBLCLK, 1, (5 << 16) | 5)
            ve.wait_for(lambda: sorted(shown_cells(viewer, draw).values(), key=lambda r: (r[1], r[0])) == cells,
                        f"{what}: the grid back")
            for n in range(SHOTS_PER_SWITCH):
                shots.append((f"{what}, shot {n + 1}", screen_rows(screenshot(display))))
        for n in range(SWITCH_ROUNDS):
            switch_round(f"quiet switch {n + 1}")
        with busy_processes(BUSY_PROCESSES):
            for n in range(SWITCH_ROUNDS):
                switch_round(f"busy switch {n + 1}")
        viewer.quit()
    finally:
        if viewer.process.poll() is None:
            viewer.process.kill()

    # What the cell showed when channel 1 was shown alone: its part of channel 1's enlarged picture.
    enlarged = {c: block_frames(sources["video"][0][1], alone_rect[0], cell) for c, cell in enumerate(cells)}
    faults = []
    for what, rows in shots:
        report = []
        for channel, cell in enumerate(cells):
            shown = block_means(rows, cell[:2], size)
            best = {c: max(psnr(shown, f) for f in refs[c]) for c in refs}
            other = max(v for c, v in best.items() if c != channel)
            stale = max(psnr(shown, f) for f in enlarged[channel])
            report.append(f"CH{channel + 1} {best[channel]:.1f}/{other:.1f}/{stale:.1f}")
            if best[channel] < MIN_BLOCK_DB or best[channel] < other + MARGIN_DB:
                faults.append(f"{what}: channel {channel + 1} does not show its own picture (own {best[channel]:.1f} dB, "
                              f"its part of channel 1's enlarged picture {stale:.1f} dB)")
        print(f"{what}: own / best other / part of channel 1 enlarged, dB: " + ", ".join(report))
    assert not faults, f"{len(faults)} of {len(shots) * 4} cells wrong; " + "; ".join(faults[:6])


def recorder_pace(viewer, seconds):
    """Recorder seconds the start mark moves per second of wall time, from one change of its
    second to the last change at least `seconds` later: whole seconds of the recorder's time."""
    seen = []

    def changed():
        seen.append(viewer.start_mark_seconds())
        return len(seen) > 1 and seen[-1] is not None and seen[-2] is not None and seen[-1] != seen[-2]
    ve.wait_for(changed, lambda: f"the recorder time moving on, seen {seen[-3:]}")
    first_time, first = time.monotonic(), seen[-1]
    last_time, last = first_time, first
    while time.monotonic() - first_time < seconds or last == first:
        shown = viewer.start_mark_seconds()
        if shown is not None and shown != last:
            last_time, last = time.monotonic(), shown
        assert time.monotonic() - first_time < ve.DEADLINE_S, f"the recorder time stayed at {last}"
        time.sleep(0.05)
    return (last - first) / (last_time - first_time)


def grid_pace(args):
    """The grid back from channel 1 shown alone, with its sound, plays on at the pace the same
    viewer kept just before in the grid, measured the same way: at least four fifths of it
    (other work on the machine slows both measurements alike)."""
    work = pathlib.Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    backup = str(work / "grid_pace.exe")
    ve.write_backup(args, backup, 40, pathlib.Path(args.viewer).read_bytes())
    viewer = ve.Viewer(args, [backup])
    try:
        draw, cells, first = playing_grid(viewer)
        before = recorder_pace(viewer, PACE_SECONDS)
        viewer.driver.post(first, WM_LBUTTONDBLCLK, 1, (5 << 16) | 5)
        ve.wait_for(lambda: len(shown_cells(viewer, draw)) == 1, "channel 1 shown alone")
        # Alone, with its sound, for two seconds of the recorder's time.
        recorder_pace(viewer, 2.0)
        viewer.driver.post(first, WM_LBUTTONDBLCLK, 1, (5 << 16) | 5)
        ve.wait_for(lambda: sorted(shown_cells(viewer, draw).values(), key=lambda r: (r[1], r[0])) == cells,
                    "the grid back")
        after = recorder_pace(viewer, PACE_SECONDS)
        print(f"recorder pace in the grid: {before:.3f} before channel 1 alone, {after:.3f} after; "
              f"load {pathlib.Path('/proc/loadavg').read_text().strip()}")
        assert viewer.status() == "PLAY >", viewer.status()
        assert after >= MIN_PACE_SHARE * before, (
            f"the grid back from one channel alone plays at {after:.3f} of real time, against {before:.3f} before")
        viewer.quit()
    finally:
        if viewer.process.poll() is None:
            viewer.process.kill()


def main():
    ap = argparse.ArgumentParser()
    scenarios = {"pictures": pictures, "pictures_no_ddraw": pictures_no_ddraw, "wheel_zoom": wheel_zoom,
                 "paused_maximise": paused_maximise,
                 "paused_single": paused_single, "grid_after_single": grid_after_single,
                 "grid_pace": grid_pace}
    ap.add_argument("scenario", choices=sorted(scenarios))
    for name in ("--viewer", "--driver", "--wine", "--salt", "--streams", "--work", "--documents"):
        ap.add_argument(name, required=True)
    args = ap.parse_args()
    scenarios[args.scenario](args)


if __name__ == "__main__":
    sys.exit(main())
