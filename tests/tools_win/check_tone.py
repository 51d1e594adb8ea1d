"""Records what a listener would hear while play_tone.exe plays its tone
through CAudio, and judges the samples that arrived: one tone at 1000 Hz, at a
plausible level, every intact piece of it a clean sine (no foreign bytes), and
no more and no less of it than the 2 seconds played. Dropouts, the silence the
sound server puts in when the player's stream runs dry on a busy machine, are
the machine's, not the program's: they are measured and reported, and the
pieces they cut are left out of the judgement, up to a tenth of the tone: more
is no hiccup of the server's. The player counts its own dry runs (its output's
position passing the end of what it had written) and prints them; any of those
fails, whatever the server did. A tone that arrives short fails unless its
dropouts account for the missing time: a player that stops halfway leaves
silence after the tone, not inside it.

The sound goes to the test command's PulseAudio null sink (PULSE_SERVER in the
environment) and is recorded from its monitor with parec."""

import argparse
import array
import math
import os
import pathlib
import re
import shutil
import signal
import subprocess
import sys
import time

RATE = 8000
SINK_MONITOR = "viewer_test.monitor"
TONE_HZ = 1000.0
TONE_SECONDS = 2.0
TONE_AMPLITUDE = 8000.0  # what play_tone encodes
FREQUENCY_TOLERANCE = 0.02
DURATION_TOLERANCE = 0.1  # seconds; the edges are found on a 20 ms grid
MIN_CORRELATION = 0.95
MIN_CLEAN_SHARE = 0.8
# Foreign bytes are looked for in windows of 10 ms: one further from a sine
# than this holds something else. A lone such window is a jump of the sine's
# phase (the sound server dropped or repeated a few samples, which a busy
# machine does); two in a row are 20 ms of something that is no tone.
FOREIGN_WINDOW = RATE // 100
MIN_WINDOW_CORRELATION = 0.8
WINDOW = RATE // 50  # 20 ms, for finding the tone
PIECE = RATE // 20  # 50 ms, for the correlation
MIN_DROPOUT = RATE // 1000  # 1 ms of silence
# What counts as silence. The sound server's fill comes through its resampler
# (the stream's 8 kHz to the sink's rate, and back for the monitor), which
# smears the tone's edges into it: a fill of a few milliseconds then holds no
# run of exact zeros, and counted as tone it makes more tone arrive than was
# played. A 1 kHz sine at 8 kHz and this level never stays this near zero
# for a millisecond.
SILENCE_LEVEL = 256
# Samples this close to a dropout are left out: the sound server's fill may
# start or end inside a cycle.
DROPOUT_MARGIN = RATE // 500  # 2 ms
# The most of the tone the sound server's dropouts may take before they are a
# fault: a tenth of it.
MAX_DROPOUT_SHARE = 0.1
# The player's count of its own dry runs, as tone_device.h prints it.
UNDERRUN_LINE = re.compile(r"^underruns: (\d+) \((\d+) bytes\)\r?$", re.MULTILINE)
# Fewer intact pieces than this and the correlation is not judged (noted).
MIN_JUDGED_PIECES = 3
# Recording taken before the tone starts and after the player ends.
LEAD_IN_BYTES = RATE  # half a second of s16le
TAIL_BYTES = RATE
DEADLINE_S = 15.0


def wait_for(condition, what):
    """Polls the condition until it holds; raises when the deadline passes first."""
    deadline = time.monotonic() + DEADLINE_S
    while not condition():
        if time.monotonic() >= deadline:
            raise TimeoutError(f"timed out waiting for {what}")
        time.sleep(0.02)


def record_while(command, recording):
    """Runs the command between a lead-in and a tail of recording; returns its
    completed process."""
    parec = shutil.which("parec")
    if not parec:
        raise RuntimeError("parec not found (pulseaudio-utils)")
    with open(recording, "wb") as out:
        recorder = subprocess.Popen([parec, "-d", SINK_MONITOR, "--format=s16le", f"--rate={RATE}",
                                     "--channels=1", "--latency-msec=20"], stdout=out)
        try:
            wait_for(lambda: recording.stat().st_size >= LEAD_IN_BYTES or recorder.poll() is not None,
                     "parec to start recording")
            if recorder.poll() is not None:
                raise RuntimeError(f"parec ended with {recorder.returncode}")
            done = subprocess.run(command, capture_output=True, timeout=120)
            end = recording.stat().st_size
            wait_for(lambda: recording.stat().st_size >= end + TAIL_BYTES, "the recording's tail")
        finally:
            recorder.send_signal(signal.SIGINT)
            try:
                recorder.wait(timeout=10)
            except subprocess.TimeoutExpired:
                recorder.kill()
                recorder.wait()
    return done


def window_rms(samples, start):
    chunk = samples[start:start + WINDOW]
    return math.sqrt(sum(s * s for s in chunk) / len(chunk))


def tone_span(samples):
    """First and last sample of the windows loud enough to be the tone."""
    levels = [window_rms(samples, i) for i in range(0, len(samples) - WINDOW + 1, WINDOW)]
    if not levels:
        return None
    threshold = max(500.0, 0.25 * max(levels))
    loud = [i for i, level in enumerate(levels) if level >= threshold]
    if not loud:
        return None
    return loud[0] * WINDOW, (loud[-1] + 1) * WINDOW


def magnitude(samples, frequency):
    step = 2 * math.pi * frequency / RATE
    re = sum(s * math.cos(step * n) for n, s in enumerate(samples))
    im = sum(s * math.sin(step * n) for n, s in enumerate(samples))
    return math.hypot(re, im)


def dominant_frequency(samples):
    """A coarse scan over the band on a short piece, then a fine one around its peak."""
    piece = samples[:RATE // 4]
    coarse = max(range(50, RATE // 2 - 40, 10), key=lambda f: magnitude(piece, f))
    fine = [coarse - 10 + 0.25 * k for k in range(81)]
    return max(fine, key=lambda f: magnitude(samples, f))


def sine_correlation(samples, frequency):
    """The share of the signal's energy a least-squares sine at the frequency explains."""
    mean = sum(samples) / len(samples)
    centred = [s - mean for s in samples]
    step = 2 * math.pi * frequency / RATE
    cos_terms = [math.cos(step * n) for n in range(len(centred))]
    sin_terms = [math.sin(step * n) for n in range(len(centred))]
    scc = sum(c * c for c in cos_terms)
    sss = sum(s * s for s in sin_terms)
    scs = sum(c * s for c, s in zip(cos_terms, sin_terms))
    syc = sum(y * c for y, c in zip(centred, cos_terms))
    sys_ = sum(y * s for y, s in zip(centred, sin_terms))
    det = scc * sss - scs * scs
    a = (syc * sss - sys_ * scs) / det
    b = (sys_ * scc - syc * scs) / det
    fitted = [a * c + b * s for c, s in zip(cos_terms, sin_terms)]
    energy = sum(y * y for y in centred)
    residual = sum((y - f) ** 2 for y, f in zip(centred, fitted))
    return 1.0 - residual / energy if energy else 0.0


def dropouts(samples):
    """Runs of silence: what the sound server put in when the player's stream
    ran dry. A sine at 1 kHz never stays near zero for a millisecond."""
    runs = []
    start = None
    for index, value in enumerate(samples):
        if -SILENCE_LEVEL <= value <= SILENCE_LEVEL:
            start = index if start is None else start
            continue
        if start is not None and index - start >= MIN_DROPOUT:
            runs.append((start, index - start))
        start = None
    return runs


def intact_runs(length, gaps):
    """(start, end) of the stretches of a tone of `length` samples clear of its dropouts."""
    runs = []
    at = 0
    for start, size in gaps:
        if start - DROPOUT_MARGIN > at:
            runs.append((at, start - DROPOUT_MARGIN))
        at = start + size + DROPOUT_MARGIN
    if length > at:
        runs.append((at, length))
    return runs


def player_underruns(output):
    """(dry runs, bytes) the player printed, or None when it printed no count."""
    found = UNDERRUN_LINE.search(output)
    return (int(found.group(1)), int(found.group(2))) if found else None


def check(samples, underruns=(0, 0)):
    """Yields one text per problem; prints the figures and notes the dropouts.
    underruns: the player's own (dry runs, bytes), None when it gave none."""
    if underruns is None:
        yield "the player printed no count of its dry runs"
    elif underruns[0]:
        yield (f"the player ran dry {underruns[0]} times ({underruns[1] / 2 / RATE * 1000:.0f} ms): "
               f"holes of the program's own")
    span = tone_span(samples)
    if span is None:
        yield "no tone in the recording"
        return
    first, last = span
    # The tone clear of its edges, where it fades in and out.
    first, last = first + RATE // 10, last - RATE // 10
    if last - first < RATE // 2:
        yield f"tone of {(last - first) / RATE + 0.2:.3f} s is too short to measure"
        return
    tone = samples[first:last]
    gaps = dropouts(tone)
    gap_samples = sum(length for _, length in gaps)
    duration = (len(tone) - gap_samples) / RATE + 0.2
    runs = intact_runs(len(tone), gaps)
    intact = [s for a, b in runs for s in tone[a:b]]
    longest = max(runs, key=lambda r: r[1] - r[0]) if runs else (0, 0)
    # The pitch from the longest intact stretch when it is long enough, else from all that arrived.
    frequency = dominant_frequency(tone[longest[0]:longest[1]] if longest[1] - longest[0] >= RATE // 4
                                   else intact or list(tone))
    rms = math.sqrt(sum(s * s for s in intact) / len(intact)) if intact else 0.0
    # Each piece within one intact stretch: a dropout shifts the phase of all that follows.
    pieces = [list(tone[i:i + PIECE]) for a, b in runs for i in range(a, b - PIECE + 1, PIECE)]
    correlations = sorted(sine_correlation(piece, frequency) for piece in pieces)
    foreign = []
    jumps = 0
    for a, b in runs:
        bad = [sine_correlation(list(tone[i:i + FOREIGN_WINDOW]), frequency) < MIN_WINDOW_CORRELATION
               for i in range(a, b - FOREIGN_WINDOW + 1, FOREIGN_WINDOW)]
        jumps += sum(1 for k, is_bad in enumerate(bad) if is_bad and not (k and bad[k - 1]))
        foreign += [(a + k * FOREIGN_WINDOW) / RATE for k in range(1, len(bad)) if bad[k] and bad[k - 1]]
    clean = sum(c >= MIN_CORRELATION for c in correlations)
    median = correlations[len(correlations) // 2] if correlations else 0.0
    print(f"recorded {len(samples) / RATE:.3f} s; tone from {(first - RATE // 10) / RATE:.3f} s, {duration:.3f} s "
          f"of it arrived, with {len(gaps)} dropouts of {gap_samples / RATE * 1000:.0f} ms in all; "
          f"{frequency:.2f} Hz; rms {rms:.0f} (encoded sine: {TONE_AMPLITUDE / math.sqrt(2):.0f}); correlation "
          f"with a sine: median {median:.4f}, {clean} of {len(pieces)} intact pieces of 50 ms at least "
          f"{MIN_CORRELATION}")
    if jumps > len({round(t, 1) for t in foreign}):
        print(f"NOTE {jumps} places where the sine's phase jumps (samples dropped or repeated by the sound server)")
    if gap_samples > MAX_DROPOUT_SHARE * TONE_SECONDS * RATE:
        yield (f"{len(gaps)} dropouts of {gap_samples / RATE * 1000:.0f} ms in all, more than the "
               f"{MAX_DROPOUT_SHARE:.0%} of the tone the sound server's hiccups are excused")
    elif gaps:
        print(f"NOTE {len(gaps)} dropouts ({gap_samples / RATE * 1000:.0f} ms): the sound server ran dry; "
              f"the pieces they cut are not judged")
    if abs(frequency - TONE_HZ) > FREQUENCY_TOLERANCE * TONE_HZ:
        yield f"dominant frequency {frequency:.2f} Hz, expected {TONE_HZ:.0f} Hz within 2 %"
    # More than was played is foreign. Less passes only as far as the dropouts
    # inside the tone took it: the tone's span, dropouts included, still has to
    # cover what was played.
    missing = TONE_SECONDS - duration
    if duration > TONE_SECONDS + DURATION_TOLERANCE:
        yield f"{duration:.3f} s of tone arrived, more than the {TONE_SECONDS} s played"
    elif missing > DURATION_TOLERANCE + gap_samples / RATE:
        yield (f"{duration:.3f} s of the {TONE_SECONDS} s tone arrived; its dropouts account for "
               f"{gap_samples / RATE:.3f} s of the {missing:.3f} s missing")
    elif missing > DURATION_TOLERANCE:
        print(f"NOTE {duration:.3f} s of the {TONE_SECONDS} s tone arrived; the dropouts account for the rest")
    expected_rms = TONE_AMPLITUDE / math.sqrt(2)
    if not 0.5 * expected_rms <= rms <= 1.5 * expected_rms:
        yield f"tone level {rms:.0f} rms, expected about {expected_rms:.0f}"
    if len(pieces) < MIN_JUDGED_PIECES:
        print(f"NOTE only {len(pieces)} intact pieces of 50 ms: the sine's shape is not judged")
    elif foreign:
        yield (f"foreign bytes in the tone: 20 ms or more that is no sine, first at {foreign[0]:.3f} s into "
               f"the tone's middle")
    elif median < MIN_CORRELATION or clean < MIN_CLEAN_SHARE * len(pieces):
        yield (f"correlation with a sine: median {median:.4f}, {clean} of {len(pieces)} intact pieces clean; "
               f"expected a median of at least {MIN_CORRELATION} and {MIN_CLEAN_SHARE:.0%} clean")


def play_recorded(recording_name):
    """Runs the tool given by --tool under --wine while recording the sound into recording_name
    in the --work folder, and echoes its output. Returns (its completed process, its standard
    output, the recorded samples), or None when there is no sound server to record from."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--wine", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    if not os.environ.get("PULSE_SERVER"):
        print("PULSE_SERVER is not set: run under scripts/run_tests.sh, which starts the null sink")
        return None
    work = pathlib.Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    recording = work / recording_name
    done = record_while([args.wine, args.tool], recording)
    out = done.stdout.decode("utf-8", "replace")
    sys.stdout.write(out)
    sys.stderr.write(done.stderr.decode("utf-8", "replace"))
    samples = array.array("h")
    samples.frombytes(recording.read_bytes()[:recording.stat().st_size // 2 * 2])
    if sys.byteorder != "little":
        samples.byteswap()
    return done, out, samples


def main():
    played = play_recorded("tone.s16le")
    if not played:
        return 1
    done, out, samples = played
    if done.returncode != 0:
        print(f"play_tone ended with {done.returncode}")
        return 1
    problems = list(check(samples, player_underruns(out)))
    for problem in problems:
        print("FAIL", problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
