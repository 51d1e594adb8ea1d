"""Records what a listener hears while restart_tone_hd.exe plays its two tones through the
high-definition viewer's CAudio, and judges the delay of the second play: its sound must follow
its first write as closely as the first play's did (the first starts from a freshly opened output,
4096 bytes ahead of the device). The distance of the two tones in the recording, less the time
between the two plays' first writes that the tool prints, is the second play's extra delay; a
write position kept from before the change of mode delays it by up to the ten-frame bound, 1.25 s.

The sound goes to the test command's PulseAudio null sink and is recorded from its monitor with
parec (check_tone.py's recorder). Prints the machine's load."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import check_tone  # noqa: E402

RATE = check_tone.RATE
WINDOW = RATE // 100  # 10 ms
# Quiet this long between loud windows ends a piece of sound.
MIN_GAP_WINDOWS = 10
# The second play's sound may come this much later (or earlier) than the first's, relative to
# their writes: the sound server's scheduling and the 10 ms windows, not a kept lead.
MAX_EXTRA_DELAY_S = 0.25


def tones(samples):
    """(start, end) in samples of each run of loud windows."""
    levels = [(sum(s * s for s in samples[i:i + WINDOW]) / WINDOW) ** 0.5
              for i in range(0, len(samples) - WINDOW + 1, WINDOW)]
    if not levels:
        return []
    threshold = max(500.0, 0.25 * max(levels))
    runs = []
    for index, level in enumerate(levels):
        if level < threshold:
            continue
        if runs and index - runs[-1][1] <= MIN_GAP_WINDOWS:
            runs[-1][1] = index + 1
        else:
            runs.append([index, index + 1])
    return [(a * WINDOW, b * WINDOW) for a, b in runs]


def main():
    played = check_tone.play_recorded("restart.s16le")
    if not played:
        return 1
    done, out, samples = played
    with open("/proc/loadavg") as f:
        print(f"load: {f.read().strip()}")
    match = re.search(r"restart: ([0-9.]+)", out)
    if done.returncode != 0 or not match:
        print(f"restart_tone_hd ended with {done.returncode}")
        return 1
    restart = float(match.group(1))
    found = tones(samples)
    print("sound at " + ", ".join(f"{a / RATE:.3f}-{b / RATE:.3f} s" for a, b in found))
    if not found:
        print("FAIL no tone in the recording")
        return 1
    # The first play's tone is the first sound; the second play's is the first sound that starts
    # no earlier than it may: a busy machine may cut either tone into pieces.
    first = found[0][0]
    later = [(a, b) for a, b in found if a >= first + (restart - MAX_EXTRA_DELAY_S) * RATE]
    if not later:
        print("FAIL no sound of the second play in the recording")
        return 1
    second, end = later[0][0], found[-1][1]
    extra = (second - first) / RATE - restart
    holes = check_tone.dropouts(samples[second + RATE // 20:end - RATE // 20])
    print(f"the second play began {restart:.3f} s after the first, its sound {(second - first) / RATE:.3f} s "
          f"after the first's: {extra * 1000:+.0f} ms of extra delay; {len(holes)} holes in its tone")
    if abs(extra) > MAX_EXTRA_DELAY_S:
        print(f"FAIL the second play's sound is {extra * 1000:+.0f} ms off the first's delay "
              f"(at most {MAX_EXTRA_DELAY_S * 1000:.0f} ms)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
