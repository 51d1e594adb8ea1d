"""Button strips: four frames side by side, as the image button draws them.

Frame 0 is the button at rest, 1 pressed (and laid over the others while a check or radio button
is checked), 2 under the mouse, 3 is drawn by no state; it carries the greyed look so that a
strip reads correctly should anyone show it.
"""

from raster import Canvas

FRAMES = 4
BACKGROUND = (0, 0, 0)  # the dialogs' background, seen through the rounded corners


class FrameLook:
    def __init__(self, face_top, face_bottom, border, glyph, shift=0):
        self.face_top = face_top
        self.face_bottom = face_bottom
        self.border = border
        self.glyph = glyph
        self.shift = shift  # a pressed glyph sinks by a pixel


NORMAL = FrameLook((66, 68, 74), (32, 33, 38), (98, 100, 108), (214, 216, 222))
PRESSED = FrameLook((20, 21, 25), (44, 46, 52), (30, 144, 230), (110, 196, 255), shift=1)
HOVER = FrameLook((88, 91, 100), (48, 50, 58), (168, 172, 184), (255, 255, 255))
UNUSED = FrameLook((40, 40, 43), (30, 30, 32), (58, 58, 62), (96, 96, 100))
BUTTON = (NORMAL, PRESSED, HOVER, UNUSED)

# The quit button warns under the mouse, as a window's close box does.
QUIT = (NORMAL, PRESSED, FrameLook((214, 60, 52), (160, 30, 26), (236, 110, 100), (255, 255, 255)),
        UNUSED)

# Channel indicators are always disabled, so they never show hover; checked marks the channel
# shown alone and must stand out from the other nineteen.
CHANNEL = (FrameLook((34, 34, 38), (24, 24, 28), (70, 70, 76), (150, 150, 156)),
           FrameLook((26, 120, 210), (10, 70, 150), (120, 190, 255), (255, 255, 255)),
           FrameLook((52, 52, 58), (36, 36, 40), (110, 110, 118), (220, 220, 226)),
           FrameLook((28, 28, 30), (22, 22, 24), (48, 48, 52), (80, 80, 84)))


def _face(canvas, x0, w, h, look):
    canvas.gradient_rect(x0, 0, x0 + w, h, look.face_top, look.face_bottom)
    canvas.fill_rect(x0, 0, x0 + w, 1, look.border)
    canvas.fill_rect(x0, h - 1, x0 + w, h, look.border)
    canvas.fill_rect(x0, 0, x0 + 1, h, look.border)
    canvas.fill_rect(x0 + w - 1, 0, x0 + w, h, look.border)
    for cx, cy in ((x0, 0), (x0 + w - 1, 0), (x0, h - 1), (x0 + w - 1, h - 1)):
        canvas.set(cx, cy, BACKGROUND)


def strip(w, h, glyph, looks=BUTTON, pressed_glyph=None, glyph_frame=1):
    """A 4 x w by h strip with `glyph` centred on each frame.

    `pressed_glyph` replaces the glyph on frame `glyph_frame` (1 unless given), for a check box
    whose checked state means something else than its rest state (the sound button: checked is
    muted).
    """
    canvas = Canvas(w * FRAMES, h, BACKGROUND)
    for frame, look in enumerate(looks):
        mask = pressed_glyph if frame == glyph_frame and pressed_glyph is not None else glyph
        x0 = frame * w
        _face(canvas, x0, w, h, look)
        # A glyph with no room to sink stays put rather than run into the border.
        shift = look.shift if (w - mask.w) // 2 + mask.w + look.shift < w else 0
        gx = x0 + (w - mask.w) // 2 + shift
        gy = (h - mask.h) // 2 + shift
        canvas.blend(mask, look.glyph, gx, gy)
    return canvas
