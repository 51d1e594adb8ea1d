#!/usr/bin/env python3
"""Groups perf's samples of the real viewer into the stages of a picture's way
to the screen (not a test). Samples in the program's own code are named from
the program linked again without stripping, which has the same layout; the
rest by the library they fell in. Prints each stage's share of the samples
and, given the CPU milliseconds per picture of the run, its milliseconds per
picture; then the functions that cost most."""
import argparse
import bisect
import collections
import re
import subprocess

# The first pattern that matches a function's name names its stage: the
# decoder's before the converter's, whose patterns are looser.
STAGES = [
    ("decoding", re.compile(r"h264|h2645|cavlc|cabac|deblock|idct|qpel|chroma_mc|put_pixels|avg_pixels|"
                            r"loop_filter|fill_decode|bits|golomb|mc_part|hl_decode|decode_|prefetch|NEG_USR32|"
                            r"pred|rbsp|ff_init_cabac|refill|av_packet|avcodec|ff_thread|get_buffer|"
                            r"av_buffer|video_get_buffer")),
    ("conversion", re.compile(r"yuv2|hscale|hyscale|hcscale|swscale|sws_|RangeTo|ToYV12|ToUV|rgb2rgb|"
                              r"ff_yuv_420|planarCopy|packedCopy|chr|lum[A-Z]")),
    ("copies and the C library", re.compile(r"^memcpy|^memmove|^memset|msvcrt|libc\.so")),
    ("kernel (scheduling, waits, faults)", re.compile(r"kernel")),
    ("Wine and the X server's client side", re.compile(r"wine|ntdll|win32u|gdi32|user32|kernel32|libX|libxcb|"
                                                      r"libpulse|vdso|libm\.so|ld-linux")),
]


def program_symbols(exe):
    out = subprocess.run(["i686-w64-mingw32-nm", "-n", exe], capture_output=True, text=True, check=True).stdout
    symbols = []
    for line in out.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[0] and parts[1] in "tTwW":
            symbols.append((int(parts[0], 16), parts[2]))
    return symbols


def stage_of(name):
    for stage, pattern in STAGES:
        if pattern.search(name):
            return stage
    return "the program's own code"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--perf-data", required=True)
    parser.add_argument("--symbols", required=True, help="the program linked without stripping")
    parser.add_argument("--cpu-ms", type=float, default=0.0, help="CPU ms per picture of the run")
    parser.add_argument("--top", type=int, default=15)
    args = parser.parse_args()

    symbols = program_symbols(args.symbols)
    starts = [address for address, _ in symbols]
    script = subprocess.run(["perf", "script", "-i", args.perf_data, "-F", "ip,dso"], capture_output=True,
                            text=True, check=True).stdout
    functions = collections.Counter()
    total = 0
    for line in script.splitlines():
        parts = line.split()
        if not parts:
            continue
        total += 1
        library = " ".join(parts[1:]).strip("()")
        try:
            address = int(parts[0], 16)
        except ValueError:
            address = -1
        # Wine maps the program's image where perf sees no file.
        if ("JIT" in library or "perf-" in library) and starts and address >= starts[0]:
            functions[symbols[bisect.bisect_right(starts, address) - 1][1]] += 1
        else:
            functions[library.rsplit("/", 1)[-1] or "?"] += 1
    if not total:
        raise SystemExit("perf recorded no samples")

    stages = collections.Counter()
    for name, count in functions.items():
        stages[stage_of(name)] += count
    print(f"{total} samples")
    print(f"{'stage':40} {'share':>7} {'ms a picture':>13}")
    for stage, count in stages.most_common():
        share = count / total
        ms = f"{share * args.cpu_ms:13.2f}" if args.cpu_ms else f"{'':13}"
        print(f"{stage:40} {100 * share:6.1f}% {ms}")
    print(f"the {args.top} functions that cost most:")
    for name, count in functions.most_common(args.top):
        print(f"  {100 * count / total:5.1f}%  {name[:90]}  ({stage_of(name)})")


if __name__ == "__main__":
    main()
