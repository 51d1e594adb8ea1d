"""The high-definition viewer's fixtures: the forms their readers' tests rely on, checked on the
file bytes, and the listings against a reading of their own."""

import hashlib
import os
import struct
import unittest

from tests.tools import TEST_SALT, work_dir

import hd_fixtures
import make_fixtures

HD_NAMES = sorted(hd_fixtures.FIXTURES)


def listing(out, name):
    head, records = None, []
    with open(os.path.join(out, name + ".hd.txt")) as f:
        for line in f:
            parts = line.split()
            if parts[0] == "file":
                head = [int(v) for v in parts[1:]]
            else:
                records.append(parts[1:])
    return head, records


class HdFixtures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = work_dir("hd_fixtures")
        make_fixtures.build_all(cls.out, TEST_SALT, work_dir("streams"), only=HD_NAMES)

    def data(self, name):
        filename = hd_fixtures.FIXTURES[name][0]
        with open(os.path.join(self.out, filename), "rb") as f:
            return f.read()

    def test_listed_records_are_the_files_ndap_records(self):
        for name in HD_NAMES:
            if not os.path.exists(os.path.join(self.out, name + ".hd.txt")):
                continue
            with self.subTest(name):
                data = self.data(name)
                head, records = listing(self.out, name)
                self.assertEqual(head[0], len(data))
                for off, ft, ch, t, ms, length, padded, prev, extra, fps, fwd, bwd, sha in records:
                    off, length, padded = int(off), int(length), int(padded)
                    h = data[off:off + 32]
                    self.assertEqual(h[:4], b"NDAp")
                    self.assertEqual((h[8] >> 4, h[8] & 15), (int(ft), int(ch)))
                    self.assertEqual(struct.unpack_from("<H", h, 12)[0] * 64, padded)
                    self.assertEqual(struct.unpack_from("<H", h, 10)[0] * 64, int(prev))
                    self.assertEqual(struct.unpack_from("<Q", h, 24)[0] // 1000, int(ms))
                    self.assertEqual(h[21], int(extra))
                    self.assertLessEqual(length, padded)
                    self.assertLessEqual(off + 32 + padded, len(data))
                    self.assertEqual(hashlib.sha256(data[off + 32:off + 32 + length]).hexdigest(), sha)
                    self.assertEqual((int(fwd), int(bwd)), (1, int(padded != 0)))

    def test_main_road_forms(self):
        data = self.data("hd_exe")
        prog = 0x2345A1
        self.assertEqual(data[:2], b"MZ")
        self.assertEqual(data.find(b"BKSd"), (prog + 31) // 32 * 32)
        self.assertEqual(data[-4:], b"BKCD")
        head, records = listing(self.out, "hd_plain")
        channels = {int(r[2]) for r in records}
        self.assertEqual(channels, {0, 1, 2, 3})
        self.assertEqual({int(r[2]) for r in records if r[1] == "3"}, {0, 1})
        self.assertTrue(all(int(r[5]) == 320 for r in records if r[1] == "3"))
        head, records = listing(self.out, "hd_16ch")
        self.assertEqual({int(r[2]) for r in records}, set(range(16)))
        self.assertEqual(head[4], 0xFFFF)

    def test_edge_forms(self):
        head, records = listing(self.out, "hd_edges")
        self.assertEqual(head[1], 784)  # off the absolute 32-byte grid
        self.assertEqual([int(r[3]) for r in records if r[1] == "1"], [100, 100, 101, 102, 103])
        self.assertEqual([r[6] for r in records if r[11] == "0"], ["0"])
        data = self.data("hd_edges")
        # The last record's header fits the file; its payload is 32 bytes short.
        last = max(off for off in range(784, len(data) - 31, 32) if data[off:off + 4] == b"NDAp")
        self.assertEqual(last + 32 + struct.unpack_from("<H", data, last + 12)[0] * 64, len(data) + 32)
        # Refused headers: 0x8001 units, and a payload in use beyond its record.
        refused = [off for off in range(784, len(data) - 31, 32) if data[off:off + 4] == b"NDAp"
                   and off not in {int(r[0]) for r in records} and off != last]
        self.assertEqual([struct.unpack_from("<HHI", data, off + 12)[0] for off in refused], [0x8001, 2])
        self.assertEqual(struct.unpack_from("<I", data, refused[1] + 16)[0], 5000)

        head, records = listing(self.out, "hd_stale_length")
        offsets = [int(r[0]) for r in records]
        self.assertEqual(set(b - a for a, b in zip(offsets, offsets[1:])), {96})
        self.assertEqual(32 + int(records[-1][6]), 3 * 96)
        self.assertEqual(listing(self.out, "hd_datastart_at_end")[0][:2], [768, 768])

    def test_header_search_forms(self):
        for name, size, at in (("hd_exe_at_4fffe0", 0x500400, 0x4FFFE0), ("hd_exe_at_500000", 0x500400, 0x500000),
                               ("hd_exe_3mib", 0x300000, -1), ("hd_exe_3mib_plus_10", 0x300000 + 10, -1),
                               ("hd_exe_below_2mib", 0x1FF000, -1)):
            with self.subTest(name):
                data = self.data(name)
                self.assertEqual((len(data), data[:2], data.find(b"BKSd")), (size, b"MZ", at))
        self.assertEqual(self.data("hd_plain_any_id")[:4], b"XXXX")


if __name__ == "__main__":
    unittest.main()
