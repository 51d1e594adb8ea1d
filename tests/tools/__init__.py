"""Tests of the test-time tools (the backup fixture writer).

Run from the repository root: python3 -m unittest discover -s tests/tools -t .
FIXTURE_WORK_DIR names a folder for the generated streams and backups (kept between runs, so the
ffmpeg streams are made once); without it a temporary folder is used and removed.
"""

import os
import sys
import tempfile

FIXTURE_TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "fixtures")
sys.path.insert(0, os.path.abspath(FIXTURE_TOOLS))

# A salt for tests only; the recorders' real salt is the product's to supply.
TEST_SALT = bytes.fromhex("0123456789abcdef")

_temp = None


def work_dir(sub):
    """A folder under FIXTURE_WORK_DIR (or one temporary folder for the whole run)."""
    global _temp
    root = os.environ.get("FIXTURE_WORK_DIR")
    if not root:
        if _temp is None:
            _temp = tempfile.TemporaryDirectory(prefix="fixture_tests_")
        root = _temp.name
    path = os.path.join(root, sub)
    os.makedirs(path, exist_ok=True)
    return path
