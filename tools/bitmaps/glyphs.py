"""The symbols on the buttons, as coverage masks.

Coordinates are pixels of the glyph's own box; pixel centres lie at .5, so a polygon edge on a
whole number is a crisp pixel edge.
"""

from raster import Mask
import pixel_font


def mirrored(mask):
    """The mask flipped left to right: the backward buttons are the forward ones mirrored."""
    out = Mask(mask.w, mask.h)
    for y in range(mask.h):
        for x in range(mask.w):
            out.cov[y * mask.w + x] = mask.cov[y * mask.w + mask.w - 1 - x]
    return out


def with_badge(base, badge, dx, dy):
    """`badge` over `base` with a one-pixel clear rim, so that it reads on top of the base."""
    rim = Mask(badge.w + 2, badge.h + 2)
    for oy in range(3):
        for ox in range(3):
            rim.add(badge, ox, oy)
    return base.cut(rim, dx - 1, dy - 1).add(badge, dx, dy)


# Transport: a 12 x 12 box.

def play():
    return Mask(12, 12).fill_polygon([(2, 1), (11, 6), (2, 11)])


def back_play():
    return mirrored(play())


def pause():
    return Mask(12, 12).fill_rect(2, 1, 5, 11).fill_rect(7, 1, 10, 11)


def fast_forward():
    return (Mask(12, 12).fill_polygon([(0, 1.5), (6, 6), (0, 10.5)])
            .fill_polygon([(6, 1.5), (12, 6), (6, 10.5)]))


def rewind():
    return mirrored(fast_forward())


def step():
    return Mask(12, 12).fill_polygon([(1, 1), (8, 6), (1, 11)]).fill_rect(9, 1, 11, 11)


def step_back():
    return mirrored(step())


# The other buttons of the bottom row: a 14 x 12 box.

def folder(w=14, h=12):
    back = Mask(w, h).fill_polygon([(1, 1), (5, 1), (6.5, 2.5), (w - 2, 2.5), (w - 2, h - 1), (1, h - 1)])
    flap = [(3, 5), (w, 5), (w - 2, h - 1), (1, h - 1)]
    # A one-pixel gap along the flap's top edge shows the folder open.
    gap = Mask(w, h).fill_polygon([(x, y - 1) for x, y in flap])
    return back.cut(gap).fill_polygon(flap)


def open_file():
    return folder()


def capture():
    m = Mask(14, 12).fill_rect(1, 3, 13, 11).fill_polygon([(4, 3), (5, 1), (9, 1), (10, 3)])
    m.cut(Mask(14, 12).fill_ellipse(7, 7, 3.3, 3.3))
    return m.fill_ellipse(7, 7, 1.9, 1.9)


def make_avi():
    """A strip of film with a play mark in its frame."""
    m = Mask(14, 12).fill_rect(1, 1, 13, 11)
    holes = Mask(14, 12)
    for x in range(2, 12, 2):
        holes.fill_rect(x, 2, x + 1, 3).fill_rect(x, 9, x + 1, 10)
    holes.fill_rect(2, 4, 12, 8)
    m.cut(holes)
    return m.fill_polygon([(5.5, 4), (9, 6), (5.5, 8)])


def play_list():
    m = Mask(14, 12).fill_polygon([(0, 3), (3.5, 6), (0, 9)])
    for y in (1, 5, 9):
        m.fill_rect(5, y, 14, y + 2)
    return m


def tiles(cols, rows, size):
    """The division buttons: one tile per picture of the page, one pixel apart."""
    m = Mask(cols * (size + 1) - 1, rows * (size + 1) - 1)
    for r in range(rows):
        for c in range(cols):
            m.fill_rect(c * (size + 1), r * (size + 1), c * (size + 1) + size, r * (size + 1) + size)
    return m


# The title-bar buttons: a 9 x 9 box.

def minimize():
    return Mask(9, 9).fill_rect(1, 6, 8, 8)


def maximize():
    return Mask(9, 9).fill_rect(0, 0, 9, 9).cut(Mask(9, 9).fill_rect(1, 2, 8, 8))


def restore():
    back = Mask(9, 9).fill_rect(2, 0, 9, 6).cut(Mask(9, 9).fill_rect(3, 2, 8, 5))
    front = Mask(9, 9).fill_rect(0, 3, 7, 9).cut(Mask(9, 9).fill_rect(1, 5, 6, 8))
    return back.cut(Mask(9, 9).fill_rect(0, 2, 8, 9)).add(front)


def close():
    m = Mask(9, 9).fill_polygon([(0, 1.2), (1.2, 0), (9, 7.8), (7.8, 9)])
    return m.add(mirrored(m))


# The play list's buttons: a 16 x 16 box.

def plus():
    return Mask(6, 6).fill_rect(2, 0, 4, 6).fill_rect(0, 2, 6, 4)


def add_folder():
    return with_badge(folder(16, 14), plus(), 10, 8)


def add_file():
    page = Mask(16, 16).fill_polygon([(2, 0), (9, 0), (13, 4), (13, 16), (2, 16)])
    # The folded corner and a few lines of text.
    page.cut(Mask(16, 16).fill_polygon([(8, 1), (12, 5), (8, 5)]))
    for y in (7, 10):
        page.cut(Mask(16, 16).fill_rect(4, y, 11, y + 1))
    return with_badge(page, plus(), 10, 10)


def sort():
    m = Mask(16, 16)
    m.add(pixel_font.text_mask("A"), 1, 0).add(pixel_font.text_mask("Z"), 1, 9)
    return m.fill_rect(11, 1, 13, 12).fill_polygon([(8.5, 10), (15.5, 10), (12, 15)])


def delete():
    """A waste bin."""
    m = Mask(16, 16).fill_rect(6, 0, 9, 2).fill_rect(1, 2, 14, 4)
    m.fill_polygon([(2, 5), (13, 5), (12, 16), (3, 16)])
    for x in (5, 7, 9):
        m.cut(Mask(16, 16).fill_rect(x, 7, x + 1, 14))
    return m


# The sound check box: a 10 x 12 box.

def _speaker():
    return Mask(10, 12).fill_polygon([(0, 4), (2.5, 4), (6, 1), (6, 11), (2.5, 8), (0, 8)])


def sound_on():
    waves = Mask(10, 12).fill_ellipse(6, 6, 4, 5, inner=0.7).fill_ellipse(6, 6, 2, 2.5, inner=0.45)
    waves.cut(Mask(10, 12).fill_rect(0, 0, 7, 12))
    return _speaker().add(waves)


def sound_off():
    """The speaker without its waves and with a cross: checked means muted."""
    cross = Mask(3, 3).fill_bits(["#.#", ".#.", "#.#"], 0, 0)
    return _speaker().add(cross, 7, 5)
