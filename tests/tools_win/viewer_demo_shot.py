#!/usr/bin/env python3
"""Starts a self-playing backup under Wine on a private display, types its
password, takes a screenshot while it plays and quits it. Used by
scripts/demo.sh when no display is set.

    viewer_demo_shot.py [--program OrvendViewer|TessalyHD] --wine RUN --driver EXE --backup EXE
                        --display :N --screenshot PNG
"""

import argparse
import subprocess

import hd_viewer_e2e
import viewer_e2e


def screenshot(args):
    subprocess.run(["import", "-display", args.display, "-window", "root", args.screenshot], check=True)


def orvend(args):
    viewer = viewer_e2e.Viewer(args, [args.backup])
    try:
        viewer.enter_password(viewer_e2e.PASSWORD)
        # A short demo may already have played to its end and paused on its
        # last pictures by the time the status line is read: either will do.
        viewer.wait_status("PLAY >", "PAUSE")
        screenshot(args)
        viewer.answer_boxes()
        viewer.quit()
    finally:
        if viewer.process.poll() is None:
            viewer.process.kill()


def tessaly(args):
    viewer = hd_viewer_e2e.HdViewer(args, args.backup)
    try:
        viewer.enter_password(hd_viewer_e2e.PASSWORD)
        # The demo's eight channels in the 3 x 3 grid, each with a picture.
        viewer.wait_channels(range(8), range(9), "the demo's pictures")
        screenshot(args)
        viewer.quit()
    finally:
        viewer.kill()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", choices=["OrvendViewer", "TessalyHD"], default="OrvendViewer")
    for name in ("--wine", "--driver", "--backup", "--display", "--screenshot"):
        ap.add_argument(name, required=True)
    args = ap.parse_args()
    {"OrvendViewer": orvend, "TessalyHD": tessaly}[args.program](args)


if __name__ == "__main__":
    main()
