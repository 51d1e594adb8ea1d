#!/usr/bin/env python3
"""Draw the high-definition viewer's bitmaps and icon into a folder, for its resource script.

Usage:
    python3 tools/bitmaps/make_hd_bitmaps.py --out DIR

Writes 24-bit BMP files named by their resource number ("hd_131.bmp" ...) and hd_viewer.ico
(32 x 32 and 16 x 16). The output depends on nothing but this code: the same files, byte for
byte, on every run.

The image buttons of this viewer draw four state images from a strip: 0 at rest, 1 pressed or
highlighted (a channel on the page on screen), 2 active (the selected channel, the layout in use,
the play mode running: a running mode's button is also disabled, and a disabled button with style
bits draws image 2), 3 disabled without style bits.

Sizes follow the windows' geometry: a 30-pixel title bar, a 200-pixel left panel whose grid
buttons are 35 x 35 at a 40-pixel pitch and whose bands and play-state box sit at fixed places,
a 60-pixel play bar with 13-pixel sliders.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import button_strips  # noqa: E402
import glyphs  # noqa: E402
import make_bitmaps  # noqa: E402
import pixel_font  # noqa: E402
from button_strips import FrameLook  # noqa: E402
from raster import Canvas, Mask  # noqa: E402

TITLE_BUTTON = (26, 24)  # at the top of the 30-pixel title bar
LOGO = (140, 30)  # the version text starts at x 148
TITLE_BACK = (16, 30)  # stretched over the title bar
COMMAND = (58, 60)  # three side by side from x 7 in the 200-pixel panel, above the band at y 81
GRID = (35, 35)  # the channel and layout buttons
TRANSPORT = (32, 32)  # the play bar's buttons, 12 pixels down in its 60 pixels
PANEL_BACK = (16, 64)  # stretched over the left panel; its first column over the play bar
BAND = (200, 34)  # the section titles above the grid, the layout row and the play-state box
STATE_BOX = (176, 80)  # at (12, 585), around the state text, the speed text and the indicator
SLIDER_TRACK = (64, 13)  # stretched to the sliders' lengths
SLIDER_THUMB = (11, 13)
CHECK_IMAGE = 14  # the check box's image list: 10 images of 14 x 14

ACCENT = (30, 144, 230)

# Normal, pressed or highlighted, active, disabled.
HD_BUTTON = (
    FrameLook((58, 60, 68), (28, 29, 34), (90, 92, 100), (214, 216, 222)),
    FrameLook((70, 84, 104), (36, 44, 58), (120, 150, 190), (255, 255, 255), shift=1),
    FrameLook((26, 120, 210), (10, 70, 150), (120, 190, 255), (255, 255, 255)),
    FrameLook((34, 34, 37), (26, 26, 28), (52, 52, 56), (90, 90, 94)),
)
HD_QUIT = (HD_BUTTON[0], FrameLook((214, 60, 52), (160, 30, 26), (236, 110, 100), (255, 255, 255), shift=1),
           HD_BUTTON[2], HD_BUTTON[3])


def hd_strip(size, glyph, looks=HD_BUTTON, active_glyph=None):
    """A strip of the four state images; `active_glyph` is drawn on image 2 when given."""
    return button_strips.strip(*size, glyph, looks, pressed_glyph=active_glyph, glyph_frame=2)


def labelled(glyph, text, w, h):
    """A glyph drawn twice its size with a line of text under it."""
    big = Mask(glyph.w * 2, glyph.h * 2)
    for y in range(big.h):
        for x in range(big.w):
            big.cov[y * big.w + x] = glyph.cov[(y // 2) * glyph.w + x // 2]
    label = pixel_font.text_mask(text)
    m = Mask(max(big.w, label.w), big.h + 4 + label.h)
    m.add(big, (m.w - big.w) // 2, 0).add(label, (m.w - label.w) // 2, big.h + 4)
    assert m.w <= w - 4 and m.h <= h - 4, text
    return m


def start_pos():
    """To the start: a bar, then two triangles pointing left."""
    return glyphs.mirrored(end_pos())


def end_pos():
    """To the end: two triangles pointing right, then a bar."""
    return (Mask(12, 12).fill_polygon([(0, 1.5), (5, 6), (0, 10.5)])
            .fill_polygon([(5, 1.5), (10, 6), (5, 10.5)]).fill_rect(10, 1, 12, 11))


def full_screen():
    m = Mask(9, 9)
    for x0, y0, dx, dy in ((0, 0, 1, 1), (9, 0, -1, 1), (0, 9, 1, -1), (9, 9, -1, -1)):
        m.fill_polygon([(x0, y0), (x0 + 4 * dx, y0), (x0, y0 + 4 * dy)])
    return m


def logo():
    canvas = Canvas(*LOGO)
    canvas.gradient_rect(0, 0, LOGO[0], LOGO[1], (28, 30, 36), (12, 12, 16))
    canvas.blend(Mask(24, 24).fill_ellipse(12, 12, 10, 10, inner=0.7), ACCENT, 6, 3)
    canvas.blend(Mask(24, 24).fill_ellipse(12, 12, 5, 5), (200, 224, 250), 6, 3)
    canvas.blend(pixel_font.text_mask("TESSALY"), (235, 235, 240), 38, 7)
    canvas.blend(pixel_font.text_mask("HD"), ACCENT, 38, 17)
    return canvas


def vertical(size, top, bottom):
    canvas = Canvas(*size)
    canvas.gradient_rect(0, 0, size[0], size[1], top, bottom)
    return canvas


def band(text):
    w, h = BAND
    canvas = vertical(BAND, (40, 42, 48), (20, 21, 25))
    canvas.fill_rect(0, h - 2, w, h - 1, ACCENT)
    canvas.blend(pixel_font.text_mask(text, 2), (225, 228, 235), 12, (h - 2 * pixel_font.HEIGHT) // 2)
    return canvas


def state_box():
    w, h = STATE_BOX
    canvas = Canvas(w, h, (0, 0, 0))
    canvas.gradient_rect(0, 0, w, h, (36, 38, 44), (16, 16, 20))
    for x0, y0, x1, y1 in ((0, 0, w, 1), (0, h - 1, w, h), (0, 0, 1, h), (w - 1, 0, w, h)):
        canvas.fill_rect(x0, y0, x1, y1, (96, 98, 106))
    # The state text's and the speed text's wells.
    canvas.fill_rect(20, 17, w - 20, 38, (8, 8, 10))
    canvas.fill_rect(34, 42, 72, 68, (8, 8, 10))
    return canvas


def slider_track(fill):
    w, h = SLIDER_TRACK
    canvas = Canvas(w, h, (0, 0, 0))
    canvas.fill_rect(0, 4, w, h - 4, (70, 72, 80))
    canvas.fill_rect(0, 5, w, h - 5, fill)
    return canvas


def check_boxes():
    """The check box's image list: unchecked, with hover, checked, with hover, disabled checked,
    disabled unchecked, then the same four for radio buttons."""
    n = CHECK_IMAGE
    canvas = Canvas(n * 10, n, (0, 0, 0))
    tick = Mask(n, n).fill_polygon([(3, 7), (5.5, 10), (11, 3.5), (12, 4.5), (5.5, 12), (2, 8)])
    dot = Mask(n, n).fill_ellipse(7, 7, 3, 3)
    for i in range(10):
        radio = i >= 6
        kind = i - 6 if radio else i
        checked = kind in (2, 3, 4)
        hover = kind in (1, 3)
        disabled = kind in (4, 5) and not radio
        border = (150, 154, 162) if not disabled else (70, 70, 74)
        if hover:
            border = (120, 190, 255)
        outer = Mask(n, n).fill_ellipse(7, 7, 6.5, 6.5) if radio else Mask(n, n).fill_rect(0, 0, n, n)
        inner = Mask(n, n).fill_ellipse(7, 7, 5.3, 5.3) if radio else Mask(n, n).fill_rect(1, 1, n - 1, n - 1)
        canvas.blend(outer, border, i * n, 0)
        canvas.blend(inner, (24, 24, 28), i * n, 0)
        if checked:
            canvas.blend(dot if radio else tick, (33, 161, 33) if not disabled else (90, 110, 90), i * n, 0)
    return canvas


def bitmaps():
    """Resource number -> canvas, for every bitmap of the resource script."""
    out = {
        131: logo(),
        132: vertical(TITLE_BACK, (30, 32, 38), (12, 12, 16)),
        133: hd_strip(TITLE_BUTTON, glyphs.maximize()),
        134: hd_strip(TITLE_BUTTON, glyphs.close(), HD_QUIT),
        135: hd_strip(TITLE_BUTTON, glyphs.play_list()),
        136: hd_strip(COMMAND, labelled(glyphs.open_file(), "OPEN", *COMMAND)),
        138: vertical(PANEL_BACK, (22, 23, 27), (8, 8, 10)),
        162: hd_strip(TRANSPORT, glyphs.fast_forward()),
        163: hd_strip(TRANSPORT, glyphs.pause()),
        164: hd_strip(TRANSPORT, glyphs.play()),
        165: hd_strip(TRANSPORT, glyphs.rewind()),
        166: hd_strip(TRANSPORT, glyphs.step()),
        167: hd_strip(TRANSPORT, glyphs.step_back()),
        168: hd_strip(TRANSPORT, glyphs.back_play()),
        169: hd_strip(COMMAND, labelled(glyphs.make_avi(), "AVI", *COMMAND)),
        170: hd_strip(COMMAND, labelled(glyphs.capture(), "CAPTURE", *COMMAND)),
        171: hd_strip(TITLE_BUTTON, full_screen()),
        172: slider_track(ACCENT),
        173: slider_track((30, 31, 36)),
        174: make_bitmaps.thumb(SLIDER_THUMB, (250, 250, 252), (176, 180, 190), (96, 98, 106)),
        # The sound button's active state means the sound is off.
        175: hd_strip(TRANSPORT, glyphs.sound_on(), active_glyph=glyphs.sound_off()),
        177: band("CHANNEL"),
        178: band("PLAY STATUS"),
        179: band("LAYOUT"),
        180: state_box(),
        181: hd_strip(TITLE_BUTTON, glyphs.minimize()),
        182: hd_strip(TITLE_BUTTON, glyphs.restore()),
        183: hd_strip(TRANSPORT, end_pos()),
        184: hd_strip(TRANSPORT, start_pos()),
        185: check_boxes(),
    }
    for j, (cols, size) in enumerate(((1, 17), (2, 8), (3, 5), (4, 3))):
        out[142 + j] = hd_strip(GRID, glyphs.tiles(cols, cols, size))
    for i in range(16):
        out[146 + i] = hd_strip(GRID, pixel_font.text_mask(str(i + 1), 2))
    return out


def main(argv=None):
    files = {"hd_%d.bmp" % number: canvas for number, canvas in bitmaps().items()}
    return make_bitmaps.write_files(argv, __doc__.splitlines()[0], files, "hd_viewer.ico")

if __name__ == "__main__":
    sys.exit(main())
