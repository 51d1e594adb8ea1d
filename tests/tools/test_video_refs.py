"""The decoder test data: payload indexes against the payloads, references against the frame count,
and the hand-written canned-parameter-set streams against the Linux ffmpeg's decode."""

import os
import subprocess
import unittest

from tests.tools import work_dir

import video_refs as vr

SPS_NAL, PPS_NAL, IDR_NAL, SLICE_NAL = 7, 8, 5, 1
VOL_CODE, VOP_CODE = 0x20, 0xB6


def nal_codes(payload):
    """The byte after every 00 00 01 start code."""
    out, i = [], payload.find(b"\x00\x00\x01")
    while i >= 0 and i + 3 < len(payload):
        out.append(payload[i + 3])
        i = payload.find(b"\x00\x00\x01", i + 3)
    return out


def read_case(folder, name):
    """[(key, payload, width, height)] and the raw index rows of one case."""
    with open(os.path.join(folder, name + ".bin"), "rb") as f:
        data = f.read()
    rows = []
    with open(os.path.join(folder, name + ".idx")) as f:
        for line in f:
            rows.append(tuple(int(v) for v in line.split()))
    frames = [(t == 1, data[o:o + n], w, h) for o, n, t, w, h in rows]
    return data, rows, frames


def ffmpeg_yuv(test, data):
    """ffmpeg's decode; a warning fails, since concealment of a skipped picture looks right."""
    run = subprocess.run(
        ["ffmpeg", "-hide_banner", "-loglevel", "warning", "-nostdin", "-threads", "1", "-f", "h264",
         "-i", "-", "-fps_mode", "passthrough", "-autoscale", "0", "-pix_fmt", "yuv420p", "-f", "rawvideo", "-"],
        input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
    test.assertEqual(run.stderr.decode(), "")
    return run.stdout


def slice_header(payload, log2_max_frame_num, log2_max_poc_lsb):
    """(slice_type, frame_num, idr_pic_id or None, pic_order_cnt_lsb) of a slice after a 4-byte start code."""
    r = vr.BitReader(vr.unescape(payload[5:]))
    r.ue()  # first_mb_in_slice
    slice_type = r.ue()
    r.ue()  # pic_parameter_set_id
    frame_num = r.u(log2_max_frame_num)
    idr_pic_id = r.ue() if payload[4] & 0x1F == IDR_NAL else None
    return slice_type, frame_num, idr_pic_id, r.u(log2_max_poc_lsb)


# name: (frame sizes in order as (count, width, height), indexes of the key frames)
EXPECTED = {
    "h264_352x288": ([(20, 352, 288)], {0, 10}),
    "h264_704x576": ([(20, 704, 576)], {0, 10}),
    "h264_1920x1080": ([(15, 1920, 1080)], {0, 10}),
    "h264_size_change": ([(10, 352, 288), (10, 704, 576)], {0, 10}),
    "h264_480x272": ([(20, 480, 272)], {0, 10}),
    "mpeg4_720x576": ([(30, 720, 576)], {0, 25}),
    "h264_canned_pal_h": ([(7, 704, 576)], {0, 4}),
    "h264_canned_ntsc_l": ([(7, 352, 240)], {0, 4}),
    "h264_camera_1920x1080": ([(15, 1920, 1080)], {0, 10}),
    "h264_non_idr_352x288": ([(20, 352, 288)], {0, 10}),
    "h264_interlaced_352x288": ([(20, 352, 288)], {0, 10}),
    "h264_format_change": ([(10, 352, 288), (10, 352, 288)], {0, 10}),
}
X264_CASES = ["h264_352x288", "h264_704x576", "h264_1920x1080", "h264_size_change", "h264_480x272"]
CANNED_CASES = {"h264_canned_pal_h": "pal_h", "h264_canned_ntsc_l": "ntsc_l"}


class VideoRefsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = work_dir("video_refs")
        cls.streams = work_dir("streams")
        vr.build_all(cls.out, cls.streams)

    def test_every_case_is_made(self):
        self.assertEqual(sorted(EXPECTED), sorted(name for name, _ in vr.CASES))

    def test_index_covers_payloads_and_references_hold_one_picture_each(self):
        for name, (sizes, keys) in EXPECTED.items():
            with self.subTest(name):
                data, rows, frames = read_case(self.out, name)
                offset = 0
                for o, n, t, _, _ in rows:
                    self.assertEqual(o, offset)
                    self.assertGreater(n, 0)
                    self.assertIn(t, (1, 2))
                    offset += n
                self.assertEqual(offset, len(data))
                want = [(w, h) for count, w, h in sizes for _ in range(count)]
                self.assertEqual([(w, h) for _, _, w, h in frames], want)
                self.assertEqual({i for i, f in enumerate(frames) if f[0]}, keys)
                for ext, num in (("yuv", 3), ("bgra", 8), ("yuyv", 4)):
                    size = os.path.getsize(os.path.join(self.out, "%s.%s" % (name, ext)))
                    self.assertEqual(size, sum(w * h * num // 2 for w, h in want), ext)

    def test_x264_key_frames_carry_parameter_sets_and_one_picture(self):
        for name in X264_CASES:
            with self.subTest(name):
                for n, (key, payload, _, _) in enumerate(read_case(self.out, name)[2]):
                    types = [c & 0x1F for c in nal_codes(payload)]
                    slices = [t for t in types if t in (IDR_NAL, SLICE_NAL)]
                    self.assertEqual(len(slices), 1, "frame %d" % n)
                    if key:
                        self.assertEqual(types[:2], [SPS_NAL, PPS_NAL], "frame %d" % n)
                        self.assertEqual(slices, [IDR_NAL])
                    else:
                        self.assertEqual(types, [SLICE_NAL], "frame %d" % n)

    def test_non_idr_key_frames_are_plain_i_pictures(self):
        # The key frames are found by their I slices: no frame holds an IDR slice.
        for n, (key, payload, _, _) in enumerate(read_case(self.out, "h264_non_idr_352x288")[2]):
            types = [c & 0x1F for c in nal_codes(payload)]
            self.assertNotIn(IDR_NAL, types, "frame %d" % n)
            self.assertEqual(types[-1], SLICE_NAL, "frame %d" % n)
            self.assertEqual(types[:2] == [SPS_NAL, PPS_NAL], key, "frame %d" % n)

    def test_mpeg4_vol_goes_with_each_intra_vop(self):
        frames = read_case(self.out, "mpeg4_720x576")[2]
        for n, (key, payload, _, _) in enumerate(frames):
            codes = nal_codes(payload)
            self.assertEqual(codes.count(VOP_CODE), 1, "frame %d" % n)
            self.assertEqual(codes[-1], VOP_CODE)
            self.assertEqual(VOL_CODE in codes, key, "frame %d" % n)

    def test_canned_parameter_sets_read_as_their_table_says(self):
        # Both standards share the fields; only the size differs.
        common = {"profile_idc": 66, "level_idc": 30, "log2_max_frame_num": 9, "poc_type": 0,
                  "log2_max_poc_lsb": 10, "max_num_ref_frames": 1, "frame_mbs_only": 1, "cropped": False}
        for standard, size in (("pal_h", (704, 576)), ("ntsc_l", (352, 240))):
            with self.subTest(standard):
                sps_unit, pps_unit = vr.CANNED[standard]
                sps = vr.parse_sps(sps_unit)
                self.assertEqual((sps["width"], sps["height"]), size)
                self.assertEqual({k: sps[k] for k in common}, common)
                pps = vr.parse_pps(pps_unit)
                self.assertEqual((pps["cabac"], pps["deblocking_filter_control_present"],
                                  pps["constrained_intra_pred"], pps["chroma_qp_offset"], pps["pic_init_qp"]),
                                 (0, 0, 1, 2, 26))

    def test_canned_slices_number_their_pictures(self):
        # ffmpeg decodes a repeated frame_num without a word; another decoder may not.
        want = [(7, 0, 0, 0), (5, 1, None, 2), (5, 2, None, 4), (5, 3, None, 6),
                (7, 0, 65535, 0), (5, 1, None, 2), (5, 2, None, 4)]
        for name in CANNED_CASES:
            with self.subTest(name):
                frames = read_case(self.out, name)[2]
                self.assertEqual([slice_header(p, 9, 10) for _, p, _, _ in frames], want)
                # The long zero run of the second IDR header needs an emulation prevention byte.
                self.assertIn(b"\x00\x00\x03", frames[4][1][:16])

    def test_canned_streams_decode_exactly_behind_the_canned_parameter_sets(self):
        for name, standard in CANNED_CASES.items():
            with self.subTest(name):
                data, _, frames = read_case(self.out, name)
                for n, (key, payload, _, _) in enumerate(frames):
                    self.assertTrue(payload.startswith(b"\x00\x00\x00\x01"), "frame %d" % n)
                    self.assertEqual(nal_codes(payload), [0x65 if key else 0x41], "frame %d" % n)
                sps, pps = vr.CANNED[standard]
                with open(os.path.join(self.out, name + ".yuv"), "rb") as f:
                    expected = f.read()
                self.assertEqual(ffmpeg_yuv(self, sps + pps + data), expected)
                w, h = frames[0][2], frames[0][3]
                size = w * h * 3 // 2
                pictures = [expected[i:i + size] for i in range(0, len(expected), size)]
                # Two distinct key pictures, each repeated by its skipped P pictures.
                self.assertEqual(pictures[1:4], [pictures[0]] * 3)
                self.assertEqual(pictures[5:], [pictures[4]] * 2)
                self.assertNotEqual(pictures[0], pictures[4])
                self.assertTrue(all(16 <= s <= 235 for s in pictures[0] + pictures[4]))
                # The pattern changes between neighbouring macroblocks, row and column.
                self.assertNotEqual(pictures[0][0:16], pictures[0][16:32])
                self.assertNotEqual(pictures[0][0:16], pictures[0][16 * w:16 * w + 16])

    def test_canned_standards_switch_midway(self):
        # A product that swaps the parameter sets at a key frame must see the new size at once.
        pal, ntsc = (read_case(self.out, name)[0] for name in CANNED_CASES)
        stream = vr.CANNED["pal_h"][0] + vr.CANNED["pal_h"][1] + pal + \
            vr.CANNED["ntsc_l"][0] + vr.CANNED["ntsc_l"][1] + ntsc
        expected = b""
        for name in CANNED_CASES:
            with open(os.path.join(self.out, name + ".yuv"), "rb") as f:
                expected += f.read()
        self.assertEqual(ffmpeg_yuv(self, stream), expected)

    def test_camera_payloads_are_header_then_h264(self):
        _, _, base = read_case(self.out, "h264_1920x1080")
        _, _, frames = read_case(self.out, "h264_camera_1920x1080")
        header = frames[0][1][:vr.CAMERA_HEADER_SIZE]
        self.assertEqual(len(frames), len(base))
        for n, ((key, payload, _, _), (_, h264, _, _)) in enumerate(zip(frames, base)):
            self.assertEqual(payload[:vr.CAMERA_HEADER_SIZE], header, "frame %d" % n)
            self.assertEqual(payload[vr.CAMERA_HEADER_SIZE:], h264, "frame %d" % n)
            self.assertEqual(payload[164] >> 4 == 9, not key, "frame %d" % n)
        self.assertFalse(header.startswith(b"\x00\x00\x00\x01"))
        for ext in ("yuv", "bgra", "yuyv"):
            with open(os.path.join(self.out, "h264_1920x1080." + ext), "rb") as a, \
                    open(os.path.join(self.out, "h264_camera_1920x1080." + ext), "rb") as b:
                self.assertTrue(a.read() == b.read(), ext)

    def test_interlaced_references_are_the_filtered_decode(self):
        # Each odd row of the reference is the filter over the rows of ffmpeg's own decode around it.
        name = "h264_interlaced_352x288"
        with open(os.path.join(self.streams, "vref_h264_interlaced_352x288_20f.264"), "rb") as f:
            woven = ffmpeg_yuv(self, f.read())
        with open(os.path.join(self.out, name + ".yuv"), "rb") as f:
            filtered = f.read()
        self.assertEqual(len(woven), len(filtered))
        width = 352
        row = lambda data, y: data[y * width:(y + 1) * width]
        self.assertEqual(row(filtered, 0), row(woven, 0))
        a, b, c, d, e = (row(woven, y) for y in (1, 2, 3, 4, 5))
        want = bytes(min(255, max(0, (-a[x] + 4 * b[x] + 2 * c[x] + 4 * d[x] - e[x] + 4) >> 3)) for x in range(width))
        self.assertEqual(row(filtered, 3), want)
        self.assertNotEqual(row(filtered, 3), c, "the woven picture has no combing to remove")

    def test_second_run_remakes_nothing(self):
        stamps = {n: os.stat(os.path.join(self.out, n)).st_mtime_ns for n in os.listdir(self.out)}
        self.assertEqual(vr.build_all(self.out, self.streams), [])
        self.assertEqual(stamps, {n: os.stat(os.path.join(self.out, n)).st_mtime_ns
                                  for n in os.listdir(self.out)})


if __name__ == "__main__":
    unittest.main()
