"""The bitmap generator's files: valid BMP and ICO headers, the layouts' sizes, the same bytes on
every run, and strips whose frames look different."""

import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
GENERATOR = os.path.join(ROOT, "tools", "bitmaps", "make_bitmaps.py")
RESOURCE_SCRIPT = os.path.join(ROOT, "orvend_viewer", "res", "orvend_viewer.rc")

BOTTOM_ROW = ["open", "rewind", "back_play", "step_back", "pause", "step", "play", "fast_forward",
              "play_list", "division_4", "division_9", "division_16", "division_20", "capture", "make_avi"]

# name -> (frames, frame width, height), from the windows' layouts.
EXPECTED = {
    "quit.bmp": (4, 17, 17), "minimize.bmp": (4, 17, 17), "maximize.bmp": (4, 17, 17),
    "restore.bmp": (4, 17, 17), "logo.bmp": (1, 63, 16), "sound.bmp": (4, 12, 24),
    "position_track.bmp": (1, 64, 5), "position_track_active.bmp": (1, 64, 5),
    "position_thumb.bmp": (1, 9, 4),
    "add_file.bmp": (4, 24, 24), "add_folder.bmp": (4, 24, 24), "sort.bmp": (4, 24, 24),
    "delete.bmp": (4, 24, 24),
    "volume_track.bmp": (1, 56, 20), "volume_track_active.bmp": (1, 56, 20),
    "volume_thumb.bmp": (1, 7, 18), "volume_thumb_active.bmp": (1, 7, 18),
}
EXPECTED.update({name + ".bmp": (4, 20, 24) for name in BOTTOM_ROW})
EXPECTED.update({"channel_%02d.bmp" % n: (4, 16, 16) for n in range(1, 21)})


def read_bmp(data):
    """(width, height, rows of (r, g, b) tuples, top row first) of a 24-bit BMP, checking its headers."""
    magic, file_size, _, _, offset = struct.unpack_from("<2sIHHI", data, 0)
    (info_size, w, h, planes, bits, compression, image_size,
     _, _, _, _) = struct.unpack_from("<IiiHHIIiiII", data, 14)
    assert magic == b"BM", magic
    assert file_size == len(data), (file_size, len(data))
    assert (info_size, planes, bits, compression) == (40, 1, 24, 0)
    assert w > 0 and h > 0  # bottom-up, as the resource compiler expects
    stride = (w * 3 + 3) // 4 * 4
    assert offset == 54 and image_size == stride * h and len(data) == offset + image_size
    rows = []
    for y in range(h - 1, -1, -1):
        base = offset + y * stride
        rows.append([tuple(data[base + 3 * x + 2 - c] for c in range(3)) for x in range(w)])
    return w, h, rows


def run_generator(out, generator=GENERATOR):
    subprocess.run([sys.executable, generator, "--out", out], check=True)
    return {name: open(os.path.join(out, name), "rb").read() for name in sorted(os.listdir(out))}


class GeneratorRuns(unittest.TestCase):
    """Runs the class's GENERATOR twice: `files` and `second_run` hold what each run wrote."""

    GENERATOR = GENERATOR

    @classmethod
    def setUpClass(cls):
        cls._dirs = [tempfile.TemporaryDirectory(prefix="bitmaps_") for _ in range(2)]
        cls.files = run_generator(cls._dirs[0].name, cls.GENERATOR)
        cls.second_run = run_generator(cls._dirs[1].name, cls.GENERATOR)

    @classmethod
    def tearDownClass(cls):
        for d in cls._dirs:
            d.cleanup()


class GeneratedFiles(GeneratorRuns):

    def frames(self, name):
        frames, cx, _ = EXPECTED[name]
        _, _, rows = read_bmp(self.files[name])
        return [[row[f * cx:(f + 1) * cx] for row in rows] for f in range(frames)]

    def test_every_run_writes_the_same_bytes(self):
        self.assertEqual(sorted(self.files), sorted(self.second_run))
        for name, data in self.files.items():
            self.assertEqual(data, self.second_run[name], name)

    def test_bitmaps_have_valid_headers_and_the_layout_sizes(self):
        self.assertEqual(sorted(EXPECTED), sorted(n for n in self.files if n.endswith(".bmp")))
        for name, (frames, cx, cy) in EXPECTED.items():
            with self.subTest(name=name):
                w, h, _ = read_bmp(self.files[name])
                self.assertEqual((frames * cx, cy), (w, h))

    def test_icon_holds_32_and_16_pixel_images(self):
        data = self.files["viewer.ico"]
        reserved, kind, count = struct.unpack_from("<HHH", data, 0)
        self.assertEqual((0, 1, 2), (reserved, kind, count))
        sizes = []
        for i in range(count):
            w, h, _, _, planes, bits, length, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
            self.assertLessEqual(offset + length, len(data))
            info_size, iw, ih, _, ibits = struct.unpack_from("<IiiHH", data, offset)
            # Colour rows of 4 bytes a pixel, then the AND mask in rows of whole DWORDs.
            mask_stride = (w + 31) // 32 * 4
            self.assertEqual((40, w, 2 * h, 32), (info_size, iw, ih, ibits))
            self.assertEqual((1, 32), (planes, bits))
            self.assertEqual(40 + w * h * 4 + mask_stride * h, length)
            sizes.append((w, h))
        self.assertEqual([(32, 32), (16, 16)], sizes)

    def test_press_and_hover_frames_differ_from_rest(self):
        for name, (frames, _, _) in EXPECTED.items():
            if frames != 4:
                continue
            with self.subTest(name=name):
                rest, pressed, hover, _ = self.frames(name)
                self.assertNotEqual(rest, pressed)
                self.assertNotEqual(rest, hover)
                self.assertNotEqual(pressed, hover)

    def test_backward_buttons_mirror_the_forward_ones(self):
        for forward, backward in [("play", "back_play"), ("fast_forward", "rewind"), ("step", "step_back")]:
            with self.subTest(forward=forward):
                self.assertEqual([row[::-1] for row in self.frames(forward + ".bmp")[0]],
                                 self.frames(backward + ".bmp")[0])

    def test_play_points_right(self):
        """The triangle's ink thins from its left edge to its tip."""
        rest = self.frames("play.bmp")[0]
        # The glyph is drawn near white on a face and border far darker.
        ink = [sum(1 for row in rest if sum(row[x]) > 400) for x in range(20)]
        columns = [n for n in ink if n]
        self.assertGreater(len(columns), 4)
        self.assertEqual(sorted(columns, reverse=True), columns)

    def test_resource_script_names_every_file_once(self):
        with open(RESOURCE_SCRIPT, encoding="utf-8") as f:
            named = re.findall(r'\b(?:BITMAP|ICON)\s+"([^"]+)"', f.read())
        self.assertEqual(len(named), len(set(named)))
        self.assertEqual(sorted(self.files), sorted(named))


if __name__ == "__main__":
    unittest.main()
