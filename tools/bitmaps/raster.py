"""Pixel buffers for the bitmap generator: an RGB canvas and coverage masks.

Shapes are drawn as coverage masks (0.0 to 1.0 per pixel, from 4 x 4 samples per pixel) and then
blended onto a canvas in a colour, so that one glyph shape serves every frame of a button strip.
Everything is plain integer and float arithmetic in a fixed order: the same input always gives
the same bytes.
"""

SAMPLES = 4  # per axis; 16 samples per pixel are enough for edges at these sizes
_OFFSETS = [(i + 0.5) / SAMPLES for i in range(SAMPLES)]


class Mask:
    """Coverage of a w x h area, row-major, top row first."""

    def __init__(self, w, h):
        self.w = w
        self.h = h
        self.cov = [0.0] * (w * h)

    def add(self, other, dx=0, dy=0):
        """Union with another mask placed at (dx, dy)."""
        for y in range(other.h):
            ty = y + dy
            if not 0 <= ty < self.h:
                continue
            for x in range(other.w):
                tx = x + dx
                if 0 <= tx < self.w:
                    i = ty * self.w + tx
                    self.cov[i] = max(self.cov[i], other.cov[y * other.w + x])
        return self

    def cut(self, other, dx=0, dy=0):
        """Remove another mask's coverage (placed at (dx, dy)) from this one."""
        for y in range(other.h):
            ty = y + dy
            if not 0 <= ty < self.h:
                continue
            for x in range(other.w):
                tx = x + dx
                if 0 <= tx < self.w:
                    i = ty * self.w + tx
                    self.cov[i] = max(0.0, self.cov[i] - other.cov[y * other.w + x])
        return self

    def fill_rect(self, x0, y0, x1, y1):
        """Whole pixels from (x0, y0) up to, not including, (x1, y1)."""
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.cov[y * self.w + x] = 1.0
        return self

    def fill_polygon(self, points):
        """Even-odd fill of a polygon given in pixel coordinates (pixel centres at .5)."""
        edges = [(points[i], points[(i + 1) % len(points)]) for i in range(len(points))]
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        for py in range(max(0, int(min(ys))), min(self.h, int(max(ys)) + 1)):
            for px in range(max(0, int(min(xs))), min(self.w, int(max(xs)) + 1)):
                hits = 0
                for oy in _OFFSETS:
                    sy = py + oy
                    for ox in _OFFSETS:
                        sx = px + ox
                        inside = False
                        for (ax, ay), (bx, by) in edges:
                            if (ay > sy) != (by > sy) and sx < ax + (sy - ay) * (bx - ax) / (by - ay):
                                inside = not inside
                        hits += inside
                if hits:
                    i = py * self.w + px
                    self.cov[i] = max(self.cov[i], hits / (SAMPLES * SAMPLES))
        return self

    def fill_ellipse(self, cx, cy, rx, ry, inner=0.0):
        """An ellipse centred on (cx, cy); with `inner` > 0 a ring of that inner scale (0..1)."""
        for py in range(max(0, int(cy - ry)), min(self.h, int(cy + ry) + 1)):
            for px in range(max(0, int(cx - rx)), min(self.w, int(cx + rx) + 1)):
                hits = 0
                for oy in _OFFSETS:
                    dy = (py + oy - cy) / ry
                    for ox in _OFFSETS:
                        dx = (px + ox - cx) / rx
                        d = dx * dx + dy * dy
                        hits += d <= 1.0 and d >= inner * inner
                if hits:
                    i = py * self.w + px
                    self.cov[i] = max(self.cov[i], hits / (SAMPLES * SAMPLES))
        return self

    def fill_bits(self, rows, x0, y0, scale=1):
        """Set pixels from strings of '#' and '.', e.g. a font glyph."""
        for r, row in enumerate(rows):
            for c, ch in enumerate(row):
                if ch == "#":
                    self.fill_rect(x0 + c * scale, y0 + r * scale,
                                   x0 + (c + 1) * scale, y0 + (r + 1) * scale)
        return self


class Canvas:
    """A w x h RGB picture, top row first."""

    def __init__(self, w, h, colour=(0, 0, 0)):
        self.w = w
        self.h = h
        self.px = bytearray(bytes(colour) * (w * h))

    def get(self, x, y):
        i = (y * self.w + x) * 3
        return tuple(self.px[i:i + 3])

    def set(self, x, y, colour):
        i = (y * self.w + x) * 3
        self.px[i:i + 3] = bytes(colour)

    def fill_rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.set(x, y, colour)

    def gradient_rect(self, x0, y0, x1, y1, top, bottom):
        """A vertical gradient from `top` on the first row to `bottom` on the last."""
        n = max(1, y1 - y0 - 1)
        for y in range(y0, y1):
            t = (y - y0) / n
            colour = tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))
            self.fill_rect(x0, y, x1, y + 1, colour)

    def blend(self, mask, colour, dx=0, dy=0):
        """Paint `colour` through a mask placed at (dx, dy), mixing by its coverage."""
        for y in range(mask.h):
            ty = y + dy
            if not 0 <= ty < self.h:
                continue
            for x in range(mask.w):
                a = mask.cov[y * mask.w + x]
                tx = x + dx
                if a <= 0.0 or not 0 <= tx < self.w:
                    continue
                old = self.get(tx, ty)
                self.set(tx, ty, tuple(round(o + (c - o) * a) for o, c in zip(old, colour)))
