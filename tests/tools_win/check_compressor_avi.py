"""Writes AVI files through AVIFile and the installed compressor the way the
programs do (compressor_avi_writer.exe under Wine) and checks them with the
host's ffprobe and ffmpeg: the codec and its code, the picture count and
size, the key pictures, a decode to the end without an error, the pictures'
fidelity to their source (PSNR) and the data rate a preset asks for.

The data rate is held within RATE_TOLERANCE of the preset over 5 seconds of
varied pictures. A preset below what MS Video 1 can reach (every 4x4 block
one colour, 2 bytes) gives pictures at that floor."""

import argparse
import pathlib
import re
import subprocess
import sys

RATE_TOLERANCE = 0.25
FFMPEG_TIMEOUT = 300

# name, handler, width, height, fps, pictures, quality, key every, option
# flags, bytes per second, pattern, PSNR floor in dB (None: not compared).
# The first two are the programs' own settings: the multi-device viewer's
# MS Video 1 at quality 10000 with a key picture every picture, and the
# high-definition viewer's MPEG-4 at quality 7500 with its option flags 0x18.
# MS Video 1's floor is low: two colours a 4x4 block at best.
CASES = [
    ("msvc_program", "MSVC", 352, 288, 25, 50, 10000, 1, 0, 0, "plain", 28.0),
    ("xvid_program", "xvid", 352, 288, 30, 60, 7500, 30, 0x18, 0, "plain", 28.0),
    ("msvc_2048k", "MSVC", 704, 576, 25, 125, 10000, 1, 2, 0x200000, "detailed", 24.0),
    ("msvc_512k", "MSVC", 352, 288, 25, 125, 10000, 1, 2, 0x80000, "detailed", 24.0),
    ("msvc_128k_below_floor", "MSVC", 704, 576, 25, 25, 10000, 1, 2, 0x20000, "detailed", None),
    ("xvid_256k", "xvid", 704, 576, 25, 125, 10000, 25, 6, 0x40000, "detailed", 30.0),
    ("xvid_128k", "xvid", 352, 288, 25, 125, 10000, 25, 6, 0x20000, "detailed", 28.0),
]

CODECS = {"MSVC": ("msvideo1", "MSVC"), "xvid": ("mpeg4", "XVID")}


def run(command):
    done = subprocess.run(command, capture_output=True, text=True, timeout=FFMPEG_TIMEOUT)
    return done.returncode, done.stdout, done.stderr


def windows_path(wine, path):
    code, out, err = run([wine, "winepath", "-w", str(path)])
    if code != 0:
        raise RuntimeError(f"winepath failed: {err}")
    return out.strip()


def probe(avi):
    code, out, err = run(["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                          "stream=codec_name,codec_tag_string,width,height,nb_frames", "-of", "default=nw=1",
                          str(avi)])
    if code != 0:
        raise AssertionError(f"ffprobe failed: {err}")
    stream = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    code, out, err = run(["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "packet=size,flags",
                          "-of", "csv=p=0", str(avi)])
    if code != 0:
        raise AssertionError(f"ffprobe packets failed: {err}")
    packets = [(int(size), "K" in flags) for size, flags in (line.split(",")[:2] for line in out.splitlines())]
    return stream, packets


def psnr(avi, refs, width, height, fps):
    # The source at the stream's own rate: the filter pairs pictures by time.
    code, out, err = run(["ffmpeg", "-hide_banner", "-nostats", "-i", str(avi), "-f", "rawvideo", "-pix_fmt", "bgr0",
                          "-s", f"{width}x{height}", "-framerate", str(fps), "-i", str(refs),
                          "-lavfi", "[0:v]format=bgr0[a];[a][1:v]psnr", "-f", "null", "-"])
    found = re.search(r"PSNR .*average:([0-9.]+|inf) min:([0-9.]+|inf)", err)
    if code != 0 or not found:
        raise AssertionError(f"ffmpeg psnr failed: {err[-500:]}")
    return float(found.group(1)), float(found.group(2))


def check_case(case, args, work):
    (name, handler, width, height, fps, pictures, quality, key_every, flags, rate, pattern, floor) = case
    avi = work / f"{name}.avi"
    refs = work / f"{name}.raw"
    command = [args.wine, args.writer, windows_path(args.wine, avi), handler, str(width), str(height), str(fps),
               str(pictures), str(quality), str(key_every), hex(flags), hex(rate), pattern]
    if floor is not None:
        command.append(windows_path(args.wine, refs))
    code, out, err = run(command)
    if code != 0:
        raise AssertionError(f"writer failed ({code}): {out} {err}")

    stream, packets = probe(avi)
    codec, tag = CODECS[handler]
    want = {"codec_name": codec, "codec_tag_string": tag, "width": str(width), "height": str(height),
            "nb_frames": str(pictures)}
    for key, value in want.items():
        if stream.get(key) != value:
            raise AssertionError(f"{key}: expected {value}, got {stream.get(key)}")
    if len(packets) != pictures:
        raise AssertionError(f"expected {pictures} pictures, found {len(packets)}")

    # AVIFile asks for a key picture every key_every pictures only with the
    # key-frame option flag (4); otherwise every picture is one.
    every = key_every if flags & 4 else 1
    keys = [i for i, (_, key) in enumerate(packets) if key]
    if keys != list(range(0, pictures, every)):
        raise AssertionError(f"key pictures at {keys[:12]}..., expected every {every}")

    code, out, err = run(["ffmpeg", "-v", "error", "-i", str(avi), "-f", "null", "-"])
    if code != 0 or err.strip():
        raise AssertionError(f"decode to the end failed: {err[-500:]}")

    report = [f"{len(packets)} pictures"]
    if floor is not None:
        average, lowest = psnr(avi, refs, width, height, fps)
        report.append(f"PSNR average {average:.2f} dB, lowest {lowest:.2f} dB")
        if lowest < floor:
            raise AssertionError(f"PSNR {lowest:.2f} dB below {floor} dB")
        refs.unlink()
    if rate:
        measured = sum(size for size, _ in packets) * fps / pictures
        floor_bytes = 2 * (width // 4) * (height // 4) + 4
        if handler == "MSVC" and rate / fps < floor_bytes:
            # Below the format's floor every block must be one colour.
            report.append(f"{measured:.0f} bytes/s for {rate}, at the floor of {floor_bytes * fps} bytes/s")
            largest = max(size for size, _ in packets)
            if largest > floor_bytes:
                raise AssertionError(f"a picture of {largest} bytes above the floor of {floor_bytes}")
        else:
            report.append(f"{measured:.0f} bytes/s for {rate} ({measured / rate - 1:+.1%})")
            if abs(measured / rate - 1) > RATE_TOLERANCE:
                raise AssertionError(f"data rate {measured:.0f} bytes/s not within {RATE_TOLERANCE:.0%} of {rate}")
    return ", ".join(report)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--writer", required=True)
    parser.add_argument("--wine", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    work = pathlib.Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    failures = 0
    for case in CASES:
        try:
            print(f"{case[0]}: ok, {check_case(case, args, work)}", flush=True)
        except (AssertionError, RuntimeError, subprocess.TimeoutExpired) as error:
            print(f"{case[0]}: FAILED: {error}", flush=True)
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
