"""Bitmaps of the owner-drawn control tests: plain colour bands, so that a test
can tell from one pixel which image or which part of a bitmap is drawn."""

import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "tools", "bitmaps"))

from image_files import bmp_bytes  # noqa: E402
from raster import Canvas  # noqa: E402

# The button strips' images from the left: normal, pressed, active, disabled.
STATE_COLOURS = [(200, 0, 0), (0, 160, 0), (0, 0, 220), (230, 230, 0)]
# The check box strip: ten 14-pixel images, none black (black is transparent).
CHECK_COLOURS = [(10 + 24 * i, 90, 180) for i in range(10)]
CHANNEL = (128, 128, 128)
ACTIVE = (0, 100, 200)
WRONG_PART = (255, 0, 0)
THUMB = (255, 255, 255)


def bands(height, widths_colours):
    canvas = Canvas(sum(w for w, _ in widths_colours), height)
    x = 0
    for w, colour in widths_colours:
        canvas.fill_rect(x, 0, x + w, height, colour)
        x += w
    return canvas


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    args = parser.parse_args(argv)
    os.makedirs(args.out, exist_ok=True)
    pictures = {
        "strip4.bmp": bands(20, [(20, c) for c in STATE_COLOURS]),
        "strip3.bmp": bands(20, [(20, c) for c in STATE_COLOURS[:3]]),
        "checks.bmp": bands(14, [(14, c) for c in CHECK_COLOURS]),
        # The channel shows from the thumb on, the active channel before it:
        # each has the colour of the part that must not show in the other
        # half, so a part taken from the wrong place of the bitmap shows.
        "channel.bmp": bands(13, [(20, WRONG_PART), (20, CHANNEL)]),
        "channel_active.bmp": bands(13, [(20, ACTIVE), (20, WRONG_PART)]),
        "thumb.bmp": bands(13, [(9, THUMB)]),
    }
    for name, canvas in pictures.items():
        with open(os.path.join(args.out, name), "wb") as f:
            f.write(bmp_bytes(canvas))


if __name__ == "__main__":
    main()
