"""The whole fixture set: manifests against the file bytes, and streams that survive the round trip.

The manifests are checked by a second, minimal reading of every frame header written here from the
format's tables, so that a writer bug has to be made twice to pass.
"""

import hashlib
import json
import os
import struct
import subprocess
import unittest

from tests.tools import TEST_SALT, work_dir

import backup_writer as bw
import make_fixtures
import streams

NDAV_EPOCH = 1199145600


def round32(n):
    return (n + 31) // 32 * 32


def parse_header(h, kept):
    """(channel, frame type, time, fps or None, payload length, padded length, µs or None)."""
    magic = h[:4]
    u32 = lambda o: struct.unpack_from("<I", h, o)[0]  # noqa: E731
    if magic in (b"PNCc", b"`NCc"):
        ft, n = h[12], u32(20)
        padded = round32(n) if ft in (1, 2) else (n // 32 + 1) * 32 if ft == 3 else kept
        return h[14], ft, u32(8), float(h[28]), n, padded, None
    if magic in (b"NDAV", b"NDAv"):
        ft, n = h[5] + 1, u32(12)
        fps = (25 if h[20] & 8 else 30) / h[21] if h[21] else None
        padded = round32(n) if ft in (1, 2) else (n if magic == b"NDAV" else round32(n)) if ft == 3 else kept
        return h[4], ft, (u32(8) + NDAV_EPOCH) & 0xFFFFFFFF, fps, n, padded, None
    if magic in (b"NDA`", b"NDAp"):
        unit = 32 if magic == b"NDA`" else 64
        us = struct.unpack_from("<Q", h, 24)[0] if magic == b"NDAp" else None
        return h[8] & 15, h[8] >> 4, u32(4), float(h[9]), u32(16), struct.unpack_from("<H", h, 12)[0] * unit, us
    if magic in (b"\x00\x00\x01\xF2", b"\x00\x00\x01\xF3", b"\x00\x00\x01\xF5"):
        ft = h[8] >> 4
        fps = (50 if h[16] & 0x10 else 60) / h[9] if h[9] else None
        if magic[3] == 0xF5:
            n = u32(12)
            padded = (n // 32 + 1) * 32 if ft in (1, 2) else n if ft == 3 else kept
        else:
            padded = struct.unpack_from("<H", h, 12)[0] * 32
        return h[8] & 15, ft, u32(4), fps, padded, padded, None
    if magic == b"BADJ":
        n = struct.unpack_from(">H", h, 12)[0] * 4
        return h[8] & 15, h[8] >> 4, struct.unpack_from(">I", h, 4)[0], float(h[9]), n, n, None
    if magic in bw.MAGICS:  # generic
        n = u32(20)
        return 0, h[12], u32(8), 30.0 if magic == b"pNDS" else float(h[28]), n, round32(n), None
    return None


class FixtureSet(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = work_dir("fixtures")
        cls.sources = make_fixtures.build_all(cls.out, TEST_SALT, work_dir("streams"))
        cls.manifests = {}
        for name, (filename, _) in make_fixtures.FIXTURES.items():
            with open(os.path.join(cls.out, os.path.splitext(filename)[0] + ".json")) as f:
                cls.manifests[name] = json.load(f)

    def data(self, name):
        with open(os.path.join(self.out, self.manifests[name]["file"]), "rb") as f:
            return f.read()

    def handed_payload(self, data, man, rec):
        """The payload bytes as a reader hands them on, undoing the device-type-1 swap."""
        start = rec["offset"] + 32
        p = data[start:start + min(rec["payload_length"], rec["padded_length"])]
        if man["expect"]["device_type"] == 1 and len(p) > 3 and p[3] < 10:
            p = bw.swap16(p, len(p))
        return p

    def test_every_record_reads_back_as_its_manifest_says(self):
        for name, man in self.manifests.items():
            with self.subTest(name):
                data = self.data(name)
                kept = 0
                for rec in man["records"]:
                    h = data[rec["offset"]:rec["offset"] + 32]
                    self.assertEqual(h[:4].hex(), rec["magic_hex"])
                    ch, ft, t, fps, n, padded, us = parse_header(h, kept)
                    kept = padded
                    got = (ch, ft, t, min(n, padded), padded, us)
                    self.assertEqual(got, (rec["channel"], rec["frame_type"], rec["time"],
                                           rec["payload_length"], rec["padded_length"],
                                           rec["time_stamp_us"]), rec)
                    self.assertEqual(fps, rec["fps"])
                    if rec["handed_out"]:
                        self.assertEqual(hashlib.sha256(self.handed_payload(data, man, rec)).hexdigest(),
                                         rec["payload_sha256"])
                        self.assertLess(rec["channel"], 20)

    def test_records_and_faults_cover_the_data_without_gaps(self):
        for name, man in self.manifests.items():
            if not man["records"]:
                continue
            with self.subTest(name):
                data = self.data(name)
                hdr = man["header"]
                pos = hdr["offset"] + (768 if hdr["version"] == 2 else 736)
                end = len(data) - (8 if man["trailer"] else 0)
                items = [(r["offset"], 32 + r["padded_length"]) for r in man["records"]]
                items += [(f["offset"], f["length"]) for f in man["faults"]
                          if f["kind"] in ("garbage", "oversize_length", "data_start_gap")]
                for off, length in sorted(items):
                    self.assertEqual(off, pos)
                    pos = off + length
                self.assertEqual(min(pos, end), end)

    def test_main_fixtures_stay_on_the_grid(self):
        for name, man in self.manifests.items():
            if not name.startswith(("main_", "magic_")):
                continue
            with self.subTest(name):
                grid = 16 if man["expect"]["device_type"] == 4 else 32
                for rec in man["records"]:
                    self.assertEqual((rec["offset"] - man["header"]["data_start"]) % grid, 0)
                    self.assertEqual(rec["padded_length"] % grid, 0)
                    self.assertTrue(rec["handed_out"])

    def test_main_road_headers(self):
        exe, plain, ndap = (self.manifests[n] for n in ("main_exe", "main_plain", "main_ndap"))
        data = self.data("main_exe")
        self.assertEqual(data[:2], b"MZ")
        self.assertEqual(exe["header"]["offset"], 0x200000)
        self.assertEqual(exe["header"]["password_digest_hex"],
                         hashlib.sha256(TEST_SALT + b"1234").hexdigest())
        self.assertEqual(data[-4:], b"BKCD")
        self.assertEqual(struct.unpack_from("<I", data, len(data) - 8)[0], exe["data_end"])
        self.assertEqual(plain["header"]["password_digest_hex"], "00" * 32)
        self.assertEqual((plain["header"]["bk_type"], plain["trailer"]), (0, None))
        self.assertEqual(sorted({r["channel"] for r in ndap["records"]}), list(range(8)))
        video = [r for r in ndap["records"] if r["frame_type"] in (1, 2) and r["channel"] == 5]
        steps = {b["time_stamp_us"] - a["time_stamp_us"] for a, b in zip(video, video[1:])}
        self.assertEqual(steps, {40000})

    def test_garbage_limit_fixtures(self):
        for name, blocks, out in (("fault_garbage_163840", 163840, True),
                                  ("fault_garbage_163841", 163841, False)):
            with self.subTest(name):
                man = self.manifests[name]
                run = [f for f in man["faults"] if f["kind"] == "garbage"][0]
                self.assertEqual(run["length"], 32 * blocks)
                after = [r for r in man["records"] if r["offset"] > run["offset"]]
                self.assertEqual({r["handed_out"] for r in after}, {out})
                data = self.data(name)
                grid = data[run["offset"]:run["offset"] + run["length"]]
                self.assertFalse(any(grid[i:i + 4] in bw.MAGICS for i in range(0, len(grid), 32)))

    def test_self_playing_header_positions(self):
        for name, offset in (("fault_exe_at_2fffe0", 0x2FFFE0), ("fault_exe_at_300000", 0x300000),
                             ("fault_exe_at_4fffe0", 0x4FFFE0), ("fault_exe_at_500000", 0x500000)):
            with self.subTest(name):
                data = self.data(name)
                self.assertEqual(data[offset:offset + 4], b"BKSd")
                self.assertEqual(data.find(b"BKSd"), offset)
                self.assertEqual(self.manifests[name]["expect"]["open"], offset < 0x300000)

    def test_streams_survive_the_round_trip(self):
        md5_cache = {}

        def source_md5(codec, path):
            if path not in md5_cache:
                md5_cache[path] = streams.framemd5(path, "m4v" if codec == "mpeg4" else "h264")
            return md5_cache[path]

        for name, src in sorted(self.sources.items()):
            if not src:
                continue
            man = self.manifests[name]
            data = self.data(name)
            handed = [r for r in man["records"] if r["handed_out"]]
            with self.subTest(name):
                for ch, (codec, path) in src["video"].items():
                    recs = [r for r in handed if r["frame_type"] in (1, 2) and r["channel"] == ch]
                    if name.startswith(("fault_", "dev_")):
                        continue  # cut streams: their payloads are checked by hash only
                    # One picture per record, a key frame once a second (25 frames).
                    self.assertEqual(len(recs), len(source_md5(codec, path)))
                    self.assertEqual([i for i, r in enumerate(recs) if r["frame_type"] == 1],
                                     list(range(0, len(recs), 25)))
                    joined = b"".join(self.handed_payload(data, man, r) for r in recs)
                    tmp = os.path.join(work_dir("roundtrip"), "%s_ch%d.es" % (name, ch))
                    with open(tmp, "wb") as f:
                        f.write(joined)
                    fmt = "m4v" if codec == "mpeg4" else "h264"
                    self.assertEqual(streams.framemd5(tmp, fmt), source_md5(codec, path), "channel %d" % ch)
                for ch, (kind, path) in src["audio"].items():
                    recs = [r for r in handed if r["frame_type"] == 3 and r["channel"] == ch]
                    self.check_audio(kind, path, [self.handed_payload(data, man, r) for r in recs],
                                     whole=not name.startswith(("fault_", "dev_")))

    def check_audio(self, kind, path, payloads, whole):
        with open(path, "rb") as f:
            source = f.read()
        if kind in ("ima1", "ima0"):
            head = 4 if kind == "ima1" else 16
            reference = self.ffmpeg_ima_samples(source)
            pos = 0
            for p in payloads:
                if kind == "ima1":
                    pred, idx = struct.unpack_from("<hB", p, 0)
                else:
                    pred, idx = struct.unpack_from(">h", p, 12)[0], p[10] & 0x7F
                codes = p[head:]
                if not whole:  # fault fixtures skip blocks: find this block in the source
                    pos = source.index(codes)
                self.assertEqual(codes, source[pos:pos + len(codes)])
                samples = bw.ima_decode(codes, pred, idx)[0]
                self.assertEqual(samples, reference[2 * pos:2 * pos + len(samples)])
                pos += len(codes)
            return
        skip = 32 if kind == "u8" else 0
        joined = b"".join(p[skip:] for p in payloads)
        if whole:
            self.assertEqual(joined, source[:len(joined)])
            self.assertGreater(len(joined), len(source) * 0.8)
        else:
            self.assertIn(payloads[0][skip:], source)
        if kind == "g723":
            self.assertTrue(all(len(p) % 3 == 0 and len(p) // 3 * 8 <= 2048 for p in payloads))

    @staticmethod
    def ffmpeg_ima_samples(codes):
        kvag = b"KVAG" + struct.pack("<IIH", len(codes), 8000, 0) + codes
        out = subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "kvag", "-i", "-",
                              "-f", "s16le", "-"], input=kvag, stdout=subprocess.PIPE, check=True).stdout
        return list(struct.unpack("<%dh" % (len(out) // 2), out))


if __name__ == "__main__":
    unittest.main()
