"""The includes point down only: each folder of the tree may include the
folders below it and never one above or beside it."""

import os
import re
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.MULTILINE)
SYSTEM_WINDOWS = ("windows.h", "mmsystem.h", "vfw.h", "ddraw.h", "d3d9.h", "shlobj.h")

# folder -> the project folders its sources may include
ALLOWED = {
    "afx": ("afx/",),
    "shared/core": ("shared/core/",),
    "shared/window": ("shared/core/", "shared/window/", "afx/"),
    "media": ("media/", "afx/", "shared/core/"),
    "orvend_viewer/core": ("orvend_viewer/core/", "shared/core/"),
    "orvend_viewer/engine": ("orvend_viewer/engine/", "orvend_viewer/core/", "media/", "shared/", "afx/"),
    "orvend_viewer/avi_export": ("orvend_viewer/avi_export/", "orvend_viewer/engine/", "orvend_viewer/core/",
                                 "orvend_viewer/res/", "media/", "shared/", "afx/"),
    "tessaly_hd/core": ("tessaly_hd/core/", "shared/core/"),
    "tessaly_hd/engine": ("tessaly_hd/engine/", "tessaly_hd/core/", "media/", "shared/", "afx/"),
    "tessaly_hd/ui": ("tessaly_hd/ui/", "tessaly_hd/engine/", "tessaly_hd/core/", "tessaly_hd/res/", "media/",
                      "shared/", "afx/"),
    "tessaly_hd/avi_export": ("tessaly_hd/avi_export/", "tessaly_hd/ui/", "tessaly_hd/engine/", "tessaly_hd/core/",
                              "tessaly_hd/res/", "media/", "shared/", "afx/"),
    "tessaly_hd": ("tessaly_hd/", "media/", "shared/", "afx/"),
}
PROJECT_TOPS = ("afx/", "shared/", "media/", "orvend_viewer/", "tessaly_hd/", "tests/", "tools/")


def sources(folder):
    for parent, _, names in os.walk(os.path.join(ROOT, folder)):
        for name in names:
            if name.endswith((".h", ".cpp")):
                yield os.path.join(parent, name)


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as source:
        return INCLUDE.findall(source.read())


class IncludeLayers(unittest.TestCase):
    def test_each_folder_includes_only_what_lies_below_it(self):
        wrong = []
        for folder, allowed in ALLOWED.items():
            for path in sources(folder):
                for name in includes(path):
                    if name.startswith(PROJECT_TOPS) and not name.startswith(allowed):
                        wrong.append(f"{os.path.relpath(path, ROOT)}: {name}")
        self.assertEqual([], wrong)

    def test_the_pure_core_includes_no_windows_header(self):
        wrong = []
        for folder in ("shared/core", "orvend_viewer/core", "tessaly_hd/core"):
            for path in sources(folder):
                wrong += [f"{os.path.relpath(path, ROOT)}: {name}" for name in includes(path)
                          if name.lower() in SYSTEM_WINDOWS]
        self.assertEqual([], wrong)


if __name__ == "__main__":
    unittest.main()
