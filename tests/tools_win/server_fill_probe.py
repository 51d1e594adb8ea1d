"""Shows what the sound server makes of a short underrun, with no viewer and no
Wine in the way: a plain PulseAudio client (pacat) plays the sound tests' 2 s
tone with short stretches of silence in it, as the server fills a stream that
ran dry for a moment, into a private null sink, and parec records its monitor
as the sound tests do. The stream's 8 kHz goes to the sink's rate and back
through the server's resampler, which smears the tone's edges into each fill:
what comes back holds no run of exact zeros there. Prints what the tone check
measures, and what it measured when only exact zeros counted as silence.

    python3 tests/tools_win/server_fill_probe.py [FILLS [MILLISECONDS]]

Needs pulseaudio and pulseaudio-utils (scripts/setup.sh installs both)."""

import array
import io
import math
import os
import signal
import subprocess
import sys
import tempfile
import time
from contextlib import redirect_stdout

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_tone as ct  # noqa: E402

SINK = "fill_probe"


def tone_with_fills(fills, fill_ms):
    tone = [int(ct.TONE_AMPLITUDE * math.sin(2 * math.pi * ct.TONE_HZ * n / ct.RATE))
            for n in range(int(ct.TONE_SECONDS * ct.RATE))]
    for k in range(fills, 0, -1):
        at = len(tone) * k // (fills + 1)
        tone[at:at] = [0] * int(fill_ms * ct.RATE / 1000)
    return array.array("h", tone)


def wait_for(condition):
    deadline = time.monotonic() + ct.DEADLINE_S
    while not condition():
        if time.monotonic() >= deadline:
            raise TimeoutError("the sound server did not come up")
        time.sleep(0.05)


def play_and_record(samples, folder):
    env = dict(os.environ, XDG_RUNTIME_DIR=folder, HOME=folder, PULSE_SERVER=f"unix:{folder}/native")
    server = subprocess.Popen(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                               "-L", f"module-native-protocol-unix socket={folder}/native auth-anonymous=1",
                               "-L", f"module-null-sink sink_name={SINK}"], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    recording = os.path.join(folder, "recording.s16le")
    try:
        wait_for(lambda: subprocess.run(["pactl", "info"], env=env, capture_output=True).returncode == 0)
        with open(recording, "wb") as out:
            recorder = subprocess.Popen(["parec", "-d", f"{SINK}.monitor", "--format=s16le", f"--rate={ct.RATE}",
                                         "--channels=1", "--latency-msec=20"], stdout=out, env=env)
            wait_for(lambda: os.path.getsize(recording) >= ct.LEAD_IN_BYTES)
            subprocess.run(["pacat", "-d", SINK, "--format=s16le", f"--rate={ct.RATE}", "--channels=1"],
                           input=samples.tobytes(), env=env, check=True, timeout=60)
            end = os.path.getsize(recording)
            wait_for(lambda: os.path.getsize(recording) >= end + ct.TAIL_BYTES)
            recorder.send_signal(signal.SIGINT)
            recorder.wait(timeout=10)
    finally:
        server.terminate()
        server.wait(timeout=10)
    recorded = array.array("h")
    with open(recording, "rb") as f:
        data = f.read()
    recorded.frombytes(data[:len(data) // 2 * 2])
    return recorded


def judge(recorded):
    with redirect_stdout(io.StringIO()) as out:
        problems = list(ct.check(recorded))
    return out.getvalue().splitlines()[0], problems


def main():
    fills = int(sys.argv[1]) if len(sys.argv) > 1 else 40
    fill_ms = float(sys.argv[2]) if len(sys.argv) > 2 else 3.0
    with tempfile.TemporaryDirectory() as folder:
        recorded = play_and_record(tone_with_fills(fills, fill_ms), folder)
    print(f"played: {ct.TONE_SECONDS} s of tone with {fills} fills of {fill_ms} ms of exact zeros")
    figures, problems = judge(recorded)
    print(f"silence up to {ct.SILENCE_LEVEL}: {figures}\n  problems: {problems}")
    ct.SILENCE_LEVEL = 0
    figures, problems = judge(recorded)
    print(f"exact zeros only: {figures}\n  problems: {problems}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
