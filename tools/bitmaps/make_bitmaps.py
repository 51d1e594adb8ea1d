#!/usr/bin/env python3
"""Draw the multi-device viewer's bitmaps and icon into a folder, for its resource script.

Usage:
    python3 tools/bitmaps/make_bitmaps.py --out DIR

Writes 24-bit BMP files (button strips of four frames, slider tracks and thumbs, the logo) and
viewer.ico (32 x 32 and 16 x 16). The output depends on nothing but this code: the same files,
byte for byte, on every run.

Sizes follow the main window's layout, which takes every bottom-row button's size from the
Open button's bitmap (W x H) and places the rest around it:
- W = 20 keeps the pitch at 25 pixels and leaves the sound button (W - 8 wide) the 15 pixels
  between its place and the volume slider's;
- H = 24 is the least height that keeps the lower time text (17 high, 11 below the row's top)
  inside the window: the row's top is 5 + H above the bottom.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import button_strips  # noqa: E402
import glyphs  # noqa: E402
import pixel_font  # noqa: E402
from image_files import bmp_bytes, ico_bytes  # noqa: E402
from raster import Canvas, Mask  # noqa: E402

BOTTOM_ROW = (20, 24)
SOUND = (BOTTOM_ROW[0] - 8, BOTTOM_ROW[1])  # the layout narrows the sound button by 8
TITLE_BUTTON = (17, 17)  # the layout's size for quit, maximise and minimise
CHANNEL = (16, 16)  # the layout's size for the channel indicators
PLAY_LIST_BUTTON = (24, 24)  # the play list's layout makes its four buttons 24 x 24
LOGO = (63, 16)  # the layout's size for the logo

# The slider thumbs are drawn through a colour key taken from their own pixel (0, 0): the
# corners carry it, and no other pixel of a thumb may.
KEY = (255, 0, 255)
POSITION_TRACK = (64, 5)  # stretched to the window's width; 5 high like its place
POSITION_THUMB = (9, 4)  # drawn 1 pixel down (the top margin): fills the 5-pixel slider
VOLUME_TRACK = (56, 20)  # 60 pixels lie between the slider's place and the channel indicators
VOLUME_THUMB = (7, 18)

ACCENT = (30, 144, 230)


def bottom_row(glyph):
    return button_strips.strip(*BOTTOM_ROW, glyph)


def channel(n):
    return button_strips.strip(*CHANNEL, pixel_font.text_mask(str(n)), button_strips.CHANNEL)


def position_track(rows):
    canvas = Canvas(*POSITION_TRACK)
    for y, colour in enumerate(rows):
        canvas.fill_rect(0, y, canvas.w, y + 1, colour)
    return canvas


def thumb(size, face_top, face_bottom, grip):
    w, h = size
    canvas = Canvas(w, h, KEY)
    canvas.gradient_rect(0, 0, w, h, face_top, face_bottom)
    if h > 6:
        for y in range(h // 2 - 2, h // 2 + 3, 2):
            canvas.fill_rect(2, y, w - 2, y + 1, grip)
    for x, y in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)):
        canvas.set(x, y, KEY)
    return canvas


def volume_track(fill):
    """A wedge growing to the right, the usual sign of a volume control."""
    w, h = VOLUME_TRACK
    canvas = Canvas(w, h)
    wedge = [(1, h - 3), (w - 1, 2), (w - 1, h - 3)]
    canvas.blend(Mask(w, h).fill_polygon(wedge), (90, 92, 100))
    inner = [(4, h - 4), (w - 2, 3.5), (w - 2, h - 4)]
    canvas.blend(Mask(w, h).fill_polygon(inner), fill)
    return canvas


def logo():
    canvas = Canvas(*LOGO)
    lens = Mask(16, 16).fill_ellipse(8, 8, 7, 7, inner=0.7)
    canvas.blend(lens, ACCENT)
    canvas.blend(Mask(16, 16).fill_ellipse(8, 8, 3.5, 3.5), (200, 224, 250))
    canvas.blend(pixel_font.text_mask("ORVEND"), (235, 235, 240), 20, 4)
    return canvas


def _scaled(points, s):
    return [(x * s, y * s) for x, y in points]


def camera_icon(size):
    """A wall-mounted security camera, drawn on a 32-unit grid scaled to `size`."""
    s = size / 32
    canvas = Canvas(size, size)
    alpha = Mask(size, size)
    parts = [
        (Mask(size, size).fill_polygon(_scaled([(24, 19), (30, 19), (30, 31), (24, 31)], s)), (84, 88, 96)),
        (Mask(size, size).fill_polygon(_scaled([(17, 14), (22, 13), (28, 23), (24, 25)], s)), (150, 154, 162)),
        (Mask(size, size).fill_polygon(_scaled([(1, 9), (23, 3), (26.5, 14.5), (4.5, 20.5)], s)), (44, 48, 58)),
        (Mask(size, size).fill_polygon(_scaled([(2.5, 10), (22, 4.8), (25, 13.8), (5.5, 19)], s)), (226, 229, 236)),
        (Mask(size, size).fill_polygon(_scaled([(0, 7), (23, 1), (24, 4), (1, 10)], s)), (56, 68, 92)),
        (Mask(size, size).fill_ellipse(4.2 * s, 14.6 * s, 3.4 * s, 4.6 * s), (18, 26, 44)),
        (Mask(size, size).fill_ellipse(3.8 * s, 13.6 * s, 1.4 * s, 1.8 * s), (110, 170, 235)),
        (Mask(size, size).fill_ellipse(11.5 * s, 14.5 * s, 1.3 * s, 1.3 * s), (220, 40, 40)),
    ]
    for mask, colour in parts:
        canvas.blend(mask, colour)
        alpha.add(mask)
    return canvas, alpha


def bitmaps():
    """File name -> canvas, for every bitmap of the resource script."""
    out = {
        "quit.bmp": button_strips.strip(*TITLE_BUTTON, glyphs.close(), button_strips.QUIT),
        "minimize.bmp": button_strips.strip(*TITLE_BUTTON, glyphs.minimize()),
        "maximize.bmp": button_strips.strip(*TITLE_BUTTON, glyphs.maximize()),
        "restore.bmp": button_strips.strip(*TITLE_BUTTON, glyphs.restore()),
        "logo.bmp": logo(),
        "open.bmp": bottom_row(glyphs.open_file()),
        "rewind.bmp": bottom_row(glyphs.rewind()),
        "back_play.bmp": bottom_row(glyphs.back_play()),
        "step_back.bmp": bottom_row(glyphs.step_back()),
        "pause.bmp": bottom_row(glyphs.pause()),
        "step.bmp": bottom_row(glyphs.step()),
        "play.bmp": bottom_row(glyphs.play()),
        "fast_forward.bmp": bottom_row(glyphs.fast_forward()),
        "play_list.bmp": bottom_row(glyphs.play_list()),
        "division_4.bmp": bottom_row(glyphs.tiles(2, 2, 5)),
        "division_9.bmp": bottom_row(glyphs.tiles(3, 3, 3)),
        "division_16.bmp": bottom_row(glyphs.tiles(4, 4, 2)),
        "division_20.bmp": bottom_row(glyphs.tiles(5, 4, 2)),
        "capture.bmp": bottom_row(glyphs.capture()),
        "make_avi.bmp": bottom_row(glyphs.make_avi()),
        "sound.bmp": button_strips.strip(*SOUND, glyphs.sound_on(), pressed_glyph=glyphs.sound_off()),
        "position_track.bmp": position_track([(16, 16, 20), (58, 60, 68), (96, 98, 106), (58, 60, 68),
                                              (16, 16, 20)]),
        "position_track_active.bmp": position_track([(8, 36, 70), (24, 104, 190), ACCENT, (24, 104, 190),
                                                     (8, 36, 70)]),
        "position_thumb.bmp": thumb(POSITION_THUMB, (250, 250, 252), (176, 180, 190), None),
        "add_file.bmp": button_strips.strip(*PLAY_LIST_BUTTON, glyphs.add_file()),
        "add_folder.bmp": button_strips.strip(*PLAY_LIST_BUTTON, glyphs.add_folder()),
        "sort.bmp": button_strips.strip(*PLAY_LIST_BUTTON, glyphs.sort()),
        "delete.bmp": button_strips.strip(*PLAY_LIST_BUTTON, glyphs.delete()),
        "volume_track.bmp": volume_track((46, 48, 54)),
        "volume_track_active.bmp": volume_track(ACCENT),
        "volume_thumb.bmp": thumb(VOLUME_THUMB, (236, 238, 242), (150, 154, 164), (96, 98, 106)),
        "volume_thumb_active.bmp": thumb(VOLUME_THUMB, (200, 230, 255), (60, 150, 230), (20, 80, 150)),
    }
    for n in range(1, 21):
        out["channel_%02d.bmp" % n] = channel(n)
    return out


def write_files(argv, description, bitmap_files, icon_name):
    """The command line of a generator: `bitmap_files` (file name -> canvas) and the camera icon
    as `icon_name`, written into the folder given with --out."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--out", required=True, help="folder for the files (made if missing)")
    args = parser.parse_args(argv)
    os.makedirs(args.out, exist_ok=True)
    files = {name: bmp_bytes(canvas) for name, canvas in bitmap_files.items()}
    files[icon_name] = ico_bytes([camera_icon(32), camera_icon(16)])
    for name, data in sorted(files.items()):
        with open(os.path.join(args.out, name), "wb") as f:
            f.write(data)
    return 0


def main(argv=None):
    return write_files(argv, __doc__.splitlines()[0], bitmaps(), "viewer.ico")


if __name__ == "__main__":
    sys.exit(main())
