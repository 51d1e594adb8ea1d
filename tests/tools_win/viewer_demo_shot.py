#!/usr/bin/env python3
"""Starts a self-playing backup under Wine on a private display, types its
password, takes a screenshot while it plays and quits it. Used by
scripts/demo.sh when no display is set.

    viewer_demo_shot.py --wine RUN --driver EXE --backup EXE --display :N --screenshot PNG
"""

import argparse
import subprocess

import viewer_e2e


def main():
    ap = argparse.ArgumentParser()
    for name in ("--wine", "--driver", "--backup", "--display", "--screenshot"):
        ap.add_argument(name, required=True)
    args = ap.parse_args()
    viewer = viewer_e2e.Viewer(args, [args.backup])
    try:
        viewer.enter_password(viewer_e2e.PASSWORD)
        # A short demo may already have played to its end and paused on its
        # last pictures by the time the status line is read: either will do.
        viewer.wait_status("PLAY >", "PAUSE")
        subprocess.run(["import", "-display", args.display, "-window", "root", args.screenshot], check=True)
        viewer.answer_boxes()
        viewer.quit()
    finally:
        if viewer.process.poll() is None:
            viewer.process.kill()


if __name__ == "__main__":
    main()
