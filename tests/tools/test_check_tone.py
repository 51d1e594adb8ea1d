"""The sound tests' judge of a recording (tests/tools_win/check_tone.py) on made-up recordings: the
dropouts a busy machine's sound server puts in are reported and pass, up to a tenth of the tone, also
where they took the place of tone; a wrong pitch, a wrong level, foreign bytes inside the tone, more
tone than was played, less than was played that no dropout accounts for, more dropouts than a tenth
of the tone and any dry run the player counted fail."""

import array
import io
import math
import os
import random
import sys
import unittest
from contextlib import redirect_stdout

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tools_win"))

import check_tone as ct  # noqa: E402


def smeared_silence(count):
    """Silence as it comes back through the sound server's resampler: never quite zero."""
    return [(-1) ** k * (1 + k % 40) for k in range(count)]


def recording(seconds=ct.TONE_SECONDS, hz=ct.TONE_HZ, amplitude=ct.TONE_AMPLITUDE, dropouts=(), jumps=(),
              noise_at=None, lost=(), fill=None):
    """Half a second of silence, the tone with the dropouts (start s, length ms) put in as the
    sound server does (its samples come later), the lost stretches (start s, length ms) put in
    where the silence takes the tone's place, 3 samples lost at each jump (s), half a second of
    silence. fill(count) gives the dropouts' samples (exact zeros without it)."""
    tone = [int(amplitude * math.sin(2 * math.pi * hz * n / ct.RATE)) for n in range(int(seconds * ct.RATE))]
    for at in sorted(jumps, reverse=True):
        del tone[int(at * ct.RATE):int(at * ct.RATE) + 3]
    for start, length_ms in sorted(dropouts, reverse=True):
        at = int(start * ct.RATE)
        count = int(length_ms * ct.RATE / 1000)
        tone[at:at] = fill(count) if fill else [0] * count
    for start, length_ms in lost:
        at = int(start * ct.RATE)
        count = int(length_ms * ct.RATE / 1000)
        tone[at:at + count] = [0] * count
    if noise_at is not None:
        rng = random.Random(1)
        at = int(noise_at * ct.RATE)
        tone[at:at + ct.PIECE * 3] = [rng.randrange(-20000, 20000) for _ in range(ct.PIECE * 3)]
    silence = [0] * (ct.RATE // 2)
    return array.array("h", silence + tone + silence)


def problems(samples, underruns=(0, 0)):
    with redirect_stdout(io.StringIO()) as out:
        found = list(ct.check(samples, underruns))
    return found, out.getvalue()


class CheckToneTest(unittest.TestCase):
    def test_a_clean_tone_passes(self):
        found, out = problems(recording())
        self.assertEqual(found, [])
        self.assertNotIn("NOTE", out)

    def test_dropouts_are_noted_not_failed(self):
        # Many, 0.17 s in all: more than the sound server's usual hiccups, within the tenth.
        gaps = [(0.2 + 0.15 * k, 10 + 3 * (k % 5)) for k in range(11)]
        found, out = problems(recording(dropouts=gaps, jumps=(0.33, 1.27)))
        self.assertEqual(found, [])
        self.assertIn("NOTE 11 dropouts", out)
        self.assertIn("NOTE 2 places where the sine's phase jumps", out)

    def test_many_short_dropouts_smeared_by_the_servers_resampler_are_dropouts_not_tone(self):
        # 20 of 6 ms: counted as tone they would make 2.12 s of the 2 s played.
        gaps = [(0.15 + 0.085 * k, 6) for k in range(20)]
        found, out = problems(recording(dropouts=gaps, fill=smeared_silence))
        self.assertEqual(found, [])
        self.assertIn("NOTE 20 dropouts", out)

    def test_a_short_tone_passes_only_when_its_dropouts_account_for_it(self):
        # 0.16 s of the tone's middle lost in dropouts that took the tone's place.
        found, out = problems(recording(lost=[(0.3 + 0.3 * k, 40) for k in range(4)]))
        self.assertEqual(found, [])
        self.assertIn("the dropouts account for the rest", out)

    def test_what_the_program_got_wrong_fails(self):
        cases = {
            "pitch": (recording(hz=1100.0), "dominant frequency"),
            "level": (recording(amplitude=2000.0), "tone level"),
            "foreign bytes": (recording(noise_at=1.0), "foreign bytes"),
            "more than played": (recording(seconds=2.5), "more than the"),
            "cut at half": (recording(seconds=ct.TONE_SECONDS / 2), "its dropouts account for 0.000 s"),
            # The dropouts cover a tenth of a second of the 0.6 s missing.
            "cut short, a few dropouts": (recording(seconds=1.4, lost=[(0.5, 50), (0.9, 50)]), "tone arrived"),
            "nothing": (array.array("h", [0] * ct.RATE * 3), "no tone"),
            # 15 holes of 125 ms, the tone going on after each: 1.9 s of holes is no server's hiccup.
            "holes all through": (recording(dropouts=[(0.1 + 0.125 * k, 125) for k in range(15)]),
                                  "15 dropouts of 18"),
            "half a second lost": (recording(lost=[(0.3 + 0.2 * k, 100) for k in range(5)]), "excused"),
        }
        for what, (samples, text) in cases.items():
            with self.subTest(what):
                found, _ = problems(samples)
                self.assertTrue(any(text in p for p in found), found)

    def test_the_players_own_dry_runs_fail_however_clean_the_recording(self):
        cases = {
            "dry twice": ((2, 3200), "the player ran dry 2 times (200 ms)"),
            "no count printed": (None, "printed no count"),
        }
        for what, (underruns, text) in cases.items():
            with self.subTest(what):
                found, _ = problems(recording(), underruns)
                self.assertTrue(any(text in p for p in found), found)

    def test_the_players_count_is_read_from_its_output(self):
        self.assertEqual(ct.player_underruns("tone: 50 blocks, 32000 bytes\r\nunderruns: 3 (960 bytes)\r\n"),
                         (3, 960))
        self.assertIsNone(ct.player_underruns("tone: 50 blocks, 32000 bytes\n"))


if __name__ == "__main__":
    unittest.main()
