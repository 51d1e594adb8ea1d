"""The fixture writer's bytes against values worked out by hand from the backup format."""

import hashlib
import json
import os
import struct
import unittest

from tests.tools import TEST_SALT, work_dir

import backup_writer as bw


def build(records, device_type=5, version=2, **backup_kw):
    """Write a plain backup of the given (magic, kwargs) records; returns (file bytes, manifest)."""
    b = bw.Backup(bw.Header(version=version, model_name="L4"), device_type=device_type, **backup_kw)
    for magic, kw in records:
        kw.setdefault("channel", 0)
        kw.setdefault("time", 1709294400)
        b.add_frame(magic, **kw)
    path = os.path.join(work_dir("unit"), "case.rmv")
    man = b.build(path, {})
    with open(path, "rb") as f:
        return f.read(), man


class HeaderBytes(unittest.TestCase):
    def test_v2_fields_at_their_offsets(self):
        h = bw.Header(version=2, bk_ver=1, fw=0x1234, device_code=81, align_byte=32, bk_type=3,
                      channel_mask=0xF, string_format=2, model_name="L4", password="1234",
                      salt=TEST_SALT, channel_names=["Gate", "Lobby"])
        data = h.to_bytes(0x200300)
        self.assertEqual(len(data), 768)
        self.assertEqual(data[0:4], b"BKSd")
        self.assertEqual(struct.unpack_from("<8I", data, 4),
                         (1, 0x1234, 81, 32, 3, 0xF, 0x200300, 0))
        self.assertEqual(data[36:40], bytes(4))
        self.assertEqual(struct.unpack_from("<I", data, 40)[0], 2)
        self.assertEqual(data[44:76], hashlib.sha256(TEST_SALT + b"1\x002\x003\x004\x00").digest())
        self.assertEqual(data[76:82], b"L\x004\x00\x00\x00")
        self.assertEqual(data[108:118], b"G\x00a\x00t\x00e\x00\x00\x00")
        self.assertEqual(data[140:150], b"L\x00o\x00b\x00b\x00y\x00")
        self.assertEqual(data[748:], bytes(20))

    def test_v1_fields_at_their_offsets(self):
        h = bw.Header(version=1, fw=7, device_code=82, align_byte=1, bk_type=0, string_format=1,
                      model_name="L8é", password="12345678abc", data_start=-32)
        data = h.to_bytes(-32)
        self.assertEqual(len(data), 736)
        self.assertEqual(data[0:4], b"BKST")
        self.assertEqual(struct.unpack_from("<5Ii", data, 4), (7, 82, 1, 0, 0, -32))
        self.assertEqual(data[24:28], b"\xe0\xff\xff\xff")
        self.assertEqual(struct.unpack_from("<I", data, 28)[0], 1)
        self.assertEqual(data[32:48], b"12345678abc" + bytes(5))
        self.assertEqual(data[48:53], b"L8\xc3\xa9\x00")
        self.assertEqual(h.manifest(0, -32)["data_start"], -32)

    def test_password_digest_by_string_format(self):
        cases = [  # (format, password, bytes hashed after the salt)
            (0, "1234", b"1234"),
            (1, "pä", b"p\xe4"),  # the low byte of each character, not UTF-8
            (2, "pä", b"p\x00\xe4\x00"),
            (3, "1€", b"1\x00\xac\x20"),  # UTF-32 hashes UTF-16 code units
        ]
        for fmt, pw, hashed in cases:
            with self.subTest(fmt=fmt):
                self.assertEqual(bw.password_digest(pw, fmt, TEST_SALT),
                                 hashlib.sha256(TEST_SALT + hashed).digest())
        self.assertEqual(bw.password_digest(None, 0, None), bytes(32))

    def test_text_fields_by_format_and_cut_at_a_character(self):
        self.assertEqual(bw.encode_text("A€", 3, 12), b"A\0\0\0\xac\x20\0\0\0\0\0\0")
        self.assertEqual(bw.encode_text("x" * 40, 0, 32), b"x" * 31 + b"\0")
        self.assertEqual(bw.encode_text("ééé", 1, 6), b"\xc3\xa9\xc3\xa9\0\0")


class FrameLayouts(unittest.TestCase):
    def test_edge_cases_of_the_layout_rules(self):
        # (name, records, index of the record checked, expected header bytes {offset: bytes},
        #  expected (payload_length, padded_length, fps, time) or None)
        cases = [
            ("PNCc audio 64 -> 96", [(b"PNCc", dict(frame_type=3, payload=bytes(64), channel=2))],
             0, {12: b"\x03", 14: b"\x02", 20: b"\x40\0\0\0"}, (64, 96, 25.0, 1709294400)),
            ("PNCc video 64 -> 64", [(b"PNCc", dict(frame_type=1, payload=bytes(64)))],
             0, {12: b"\x01"}, (64, 64, 25.0, 1709294400)),
            ("NDAV audio 50 unpadded", [(b"NDAV", dict(frame_type=3, payload=bytes(50)))],
             0, {5: b"\x02", 12: b"\x32\0\0\0"}, (50, 50, 25.0, 1709294400)),
            ("NDAv audio 50 -> 64", [(b"NDAv", dict(frame_type=3, payload=bytes(50)))],
             0, {5: b"\x02"}, (50, 64, 25.0, 1709294400)),
            ("NDAV 25 fps", [(b"NDAV", dict(frame_type=1, payload=bytes(32), fps=25))],
             0, {20: b"\x08", 21: b"\x01"}, None),
            ("NDAV 15 fps", [(b"NDAV", dict(frame_type=1, payload=bytes(32), fps=15))],
             0, {20: b"\x00", 21: b"\x02"}, None),
            ("NDAV time 0", [(b"NDAV", dict(frame_type=1, payload=bytes(32), time=1199145600))],
             0, {8: bytes(4)}, (32, 32, 25.0, 1199145600)),
            ("BADJ 00 10 -> 64", [(b"BADJ", dict(frame_type=1, payload=bytes(64), time=0x01020304))],
             0, {4: b"\x01\x02\x03\x04", 12: b"\x00\x10"}, (64, 64, 25.0, 0x01020304)),
            ("F5 video one block more", [(b"\x00\x00\x01\xF5", dict(frame_type=1, payload=bytes(64)))],
             0, {8: b"\x10", 9: b"\x02", 12: b"\x40\0\0\0", 16: b"\x10"}, (96, 96, 25.0, 1709294400)),
            ("F2 payload = padded", [(b"\x00\x00\x01\xF2", dict(frame_type=2, payload=bytes(40), fps=30))],
             0, {8: b"\x20", 9: b"\x02", 12: b"\x02\x00", 16: b"\x00"}, (64, 64, 30.0, 1709294400)),
            ("pNDS reports 30", [(b"pNDS", dict(frame_type=2, payload=bytes(40)))],
             0, {12: b"\x02", 28: b"\x19"}, (40, 64, 30.0, 1709294400)),
            ("PNCc type 0 keeps", [(b"PNCc", dict(frame_type=3, payload=bytes(64))),
                                   (b"PNCc", dict(frame_type=0, payload=bytes(10)))],
             1, {12: b"\x00"}, (10, 96, 25.0, 1709294400)),
            ("NDAp links to the previous record",
             [(b"NDAp", dict(frame_type=1, payload=bytes(130), time_us=5)),
              (b"NDAp", dict(frame_type=3, payload=bytes(164), channel=7, time_us=1709294400040000))],
             1, {8: b"\x37", 10: b"\x03\x00", 12: b"\x03\x00", 16: b"\xa4\0\0\0",
                 24: struct.pack("<Q", 1709294400040000)}, (164, 192, 25.0, 1709294400)),
        ]
        for name, records, index, header_bytes, fields in cases:
            with self.subTest(name):
                data, man = build(records, device_type=4 if records[0][0] == b"BADJ" else 5)
                rec = man["records"][index]
                for off, value in header_bytes.items():
                    self.assertEqual(data[rec["offset"] + off:rec["offset"] + off + len(value)], value,
                                     "header byte %d" % off)
                if fields:
                    self.assertEqual((rec["payload_length"], rec["padded_length"], rec["fps"], rec["time"]),
                                     fields)
                # The next header (or the end of the file) follows right after the padded payload.
                self.assertEqual(rec["offset"] + 32 + rec["padded_length"],
                                 man["records"][index + 1]["offset"] if index + 1 < len(man["records"])
                                 else len(data))

    def test_generic_frames_report_channel_zero(self):
        _, man = build([(b"ANBS", dict(frame_type=1, payload=bytes(8), channel=5))])
        self.assertEqual(man["records"][0]["channel"], 0)

    def test_device_type_1_stores_swapped_and_hashes_what_is_handed_on(self):
        payload = b"\x00\x00\x01\xB0\x01\x02\x03\x04"
        data, man = build([(b"ANBS", dict(frame_type=1, payload=payload, swap=True))], device_type=1)
        rec = man["records"][0]
        self.assertEqual(data[rec["offset"] + 32:rec["offset"] + 40], b"\x00\x00\xB0\x01\x02\x01\x04\x03")
        self.assertEqual(rec["payload_sha256"], hashlib.sha256(payload).hexdigest())
        with self.assertRaises(ValueError):  # a reader would swap this one back: refused
            build([(b"ANBS", dict(frame_type=1, payload=b"\x00\x00\x05\x00"))], device_type=1)

    def test_records_a_reader_consumes_but_does_not_hand_out(self):
        _, man = build([
            (b"NDA`", dict(frame_type=2, payload=b"", units=0)),
            (b"PNCc", dict(frame_type=2, payload=bytes(32), channel=200)),
            (b"NDA`", dict(frame_type=2, payload=bytes(64), length_field=5000)),
            (b"NDA`", dict(frame_type=2, payload=bytes(64))),
        ])
        self.assertEqual([r["handed_out"] for r in man["records"]], [False, False, True, True])
        self.assertEqual(man["records"][1]["channel"], 200)
        # A length beyond the record is reported as what the reader read.
        self.assertEqual(man["records"][2]["payload_length"], 64)

    def test_garbage_never_starts_with_a_magic_on_the_grid(self):
        b = bw.Backup(bw.Header())
        b.rng.randbytes = lambda n: (bw.MAGICS[0] + b"\x00" * 12 + bw.MAGICS[21] + b"\x01" * 12) * (n // 32)
        data = b.garbage_bytes(64)
        for i in range(0, 64, 16):
            self.assertNotIn(data[i:i + 4], bw.MAGICS)


class FileForms(unittest.TestCase):
    def test_self_playing_backup_with_trailer(self):
        h = bw.Header(version=2, device_code=81, bk_type=bw.BK_ODD)
        b = bw.Backup(h, form="exe", program=b"MZ" + b"\x90" * (0x200000 + 40))
        b.add_frame(b"NDA`", 0, 1, 1709294400, bytes(40))
        path = os.path.join(work_dir("unit"), "case.exe")
        man = b.build(path, {})
        with open(path, "rb") as f:
            data = f.read()
        self.assertEqual(man["header"]["offset"], 0x200040)  # first 32-byte multiple past the program
        self.assertEqual(data[0x200040:0x200044], b"BKSd")
        self.assertEqual(man["header"]["data_start"], 0x200040 + 768)
        self.assertEqual(struct.unpack_from("<I", data, 0x200040 + 28)[0], 0x200040 + 768)
        self.assertEqual(data[-8:], struct.pack("<I", len(data) - 8) + b"BKCD")
        self.assertEqual(man["data_end"], len(data) - 8)
        with open(bw.manifest_path(path)) as f:
            self.assertEqual(json.load(f), man)

    def test_program_holding_a_header_id_on_the_search_grid_is_refused(self):
        prog = bytearray(b"MZ" + bytes(0x200100))
        prog[0x200020:0x200024] = b"BKST"
        with self.assertRaises(ValueError):
            bw.Backup(bw.Header(), form="exe", program=bytes(prog)).build(
                os.path.join(work_dir("unit"), "bad.exe"), {})


class ImaBlocks(unittest.TestCase):
    def test_decoder_matches_the_worked_examples(self):
        self.assertEqual(bw.ima_decode(b"\x70"), ([11, 13], 13, 7))
        self.assertEqual(bw.ima_decode(b"\x77", 32000, 80)[0], [32767, 32767])
        self.assertEqual(bw.ima_decode(b"\xff", -32000, 80)[0], [-32767, -32767])

    def test_each_block_starts_from_the_state_after_the_codes_before_it(self):
        codes = bytes((i * 37 + 11) & 0xFF for i in range(480))
        whole, _, _ = bw.ima_decode(codes)
        blocks = bw.ima_blocks(codes, 160)
        self.assertEqual(len(blocks), 3)
        decoded = []
        for pred, idx, data in blocks:
            decoded += bw.ima_decode(data, pred, idx)[0]
        self.assertEqual(decoded, whole)
        v1 = bw.ima_variant1(*blocks[1])
        self.assertEqual(struct.unpack_from("<hB", v1, 0), blocks[1][:2])
        v0 = bw.ima_variant0(*blocks[1])
        self.assertEqual(len(v0), 176)
        self.assertEqual((struct.unpack_from(">h", v0, 12)[0], v0[10] & 0x7F), blocks[1][:2])


if __name__ == "__main__":
    unittest.main()
