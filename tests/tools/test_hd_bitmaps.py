"""The high-definition viewer's bitmaps: valid files in the sizes its windows lay out, the same
bytes on every run, state images that differ, and a resource script that names every file once
under the number its windows load."""

import os
import re
import unittest

from tests.tools.test_bitmaps import ROOT, GeneratorRuns, read_bmp

GENERATOR = os.path.join(ROOT, "tools", "bitmaps", "make_hd_bitmaps.py")
RESOURCE_SCRIPT = os.path.join(ROOT, "tessaly_hd", "res", "tessaly_hd.rc")
RESOURCE_HEADER = os.path.join(ROOT, "tessaly_hd", "res", "resource.h")

# number -> (images, image width, height), from the windows' geometry.
EXPECTED = {
    131: (1, 140, 30), 132: (1, 16, 30), 138: (1, 16, 64), 172: (1, 64, 13), 173: (1, 64, 13),
    174: (1, 11, 13), 177: (1, 200, 34), 178: (1, 200, 34), 179: (1, 200, 34), 180: (1, 176, 80),
    185: (10, 14, 14),
}
EXPECTED.update({n: (4, 26, 24) for n in (133, 134, 135, 171, 181, 182)})
EXPECTED.update({n: (4, 58, 60) for n in (136, 169, 170)})
EXPECTED.update({n: (4, 35, 35) for n in range(142, 162)})
EXPECTED.update({n: (4, 32, 32) for n in list(range(162, 169)) + [175, 183, 184]})


class GeneratedHdFiles(GeneratorRuns):
    GENERATOR = GENERATOR

    def images(self, number):
        count, cx, _ = EXPECTED[number]
        _, _, rows = read_bmp(self.files["hd_%d.bmp" % number])
        return [[row[i * cx:(i + 1) * cx] for row in rows] for i in range(count)]

    def test_every_run_writes_the_same_bytes(self):
        self.assertEqual(self.files, self.second_run)

    def test_bitmaps_have_the_layout_sizes(self):
        self.assertEqual(sorted("hd_%d.bmp" % n for n in EXPECTED),
                         sorted(n for n in self.files if n.endswith(".bmp")))
        for number, (count, cx, cy) in EXPECTED.items():
            with self.subTest(number=number):
                w, h, _ = read_bmp(self.files["hd_%d.bmp" % number])
                self.assertEqual((count * cx, cy), (w, h))

    def test_state_images_differ(self):
        for number, (count, _, _) in EXPECTED.items():
            if count != 4:
                continue
            with self.subTest(number=number):
                images = self.images(number)
                for a in range(4):
                    for b in range(a + 1, 4):
                        self.assertNotEqual(images[a], images[b], (a, b))

    def test_sound_button_shows_the_sound_off_when_active(self):
        rest, _, active, _ = self.images(175)
        bright = [sum(1 for row in image for px in row if sum(px) > 600) for image in (rest, active)]
        self.assertNotEqual(bright[0], bright[1])

    def test_resource_script_names_every_file_once_under_its_number(self):
        with open(RESOURCE_HEADER, encoding="utf-8") as f:
            numbers = {m.group(1): int(m.group(2)) for m in re.finditer(r"#define (ID[BR]_\w+) (\d+)", f.read())}
        with open(RESOURCE_SCRIPT, encoding="utf-8") as f:
            entries = re.findall(r'^(\w+)\s+(?:BITMAP|ICON)\s+"([^"]+)"', f.read(), re.M)
        named = [name for _, name in entries]
        self.assertEqual(len(named), len(set(named)))
        self.assertEqual(sorted(self.files), sorted(named))
        for key, name in entries:
            if name.endswith(".bmp"):
                number = int(key) if key.isdigit() else numbers[key]
                self.assertEqual("hd_%d.bmp" % number, name)


if __name__ == "__main__":
    unittest.main()
