#!/usr/bin/env bash
# Puts together the release folder from a Windows build: both programs, the
# video compressor with its .inf, and README.txt for Windows users, which
# names each program's version as its version block gives it (a program whose
# version block disagrees with itself stops the release). Text files get
# Windows line ends. The test and demo commands install the compressor from
# this folder, so the files users get are the files the tests use.
# Usage: make_release.sh BUILD_WIN_FOLDER RELEASE_FOLDER
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
win=$1
release=$2
rm -rf "$release"
mkdir -p "$release"
cp "$win/orvend_viewer/OrvendViewer.exe" "$win/tessaly_hd/TessalyHD.exe" "$win/media/compressor/vfwenc.dll" \
  "$release/"
sed 's/\r*$/\r/' "$root/media/compressor/vfwenc.inf" >"$release/vfwenc.inf"
orvend_version=$(python3 "$root/tools/release/version_block.py" "$release/OrvendViewer.exe")
tessaly_version=$(python3 "$root/tools/release/version_block.py" "$release/TessalyHD.exe")

sed 's/\r*$/\r/' >"$release/README.txt" <<TEXT
CCTV backup viewers
===================

Two 32-bit Windows programs for watching and exporting backups from CCTV
recorders. They run on 32-bit and 64-bit Windows.

What each file is
-----------------

OrvendViewer.exe   version $orvend_version
    The multi-device backup viewer: plays backups of many recorder
    families, all channels in a grid or one alone, forward and backward,
    with still pictures and AVI export. Start it with a folder of backups
    as its command line, or use a self-playing backup made from it.

TessalyHD.exe      version $tessaly_version
    The high-definition backup viewer: one tile per channel. FILE OPEN
    opens a backup; AVI BACKUP turns channels into AVI files in
    Documents\\CMS\\Mpg. One copy runs at a time.

vfwenc.dll, vfwenc.inf
    The video compressor the AVI export writes through (MS Video 1 and
    MPEG-4 Part 2). Needed only for AVI export.

Installing the compressor
-------------------------

Keep vfwenc.dll and vfwenc.inf in the same folder, right-click
vfwenc.inf and choose Install (administrator rights are asked for). On
32-bit Windows it goes into C:\\Windows\\System32, on 64-bit Windows into
C:\\Windows\\SysWOW64, the system folder of 32-bit programs. Nothing else
needs installing: the programs run from wherever they are copied.

What the programs do not do
---------------------------

- They make no network connection and keep no settings file.
- They do not write or change backups; they only read them.
- They draw through DirectDraw (OrvendViewer) or Direct3D 9 (TessalyHD)
  where Windows offers it, otherwise through GDI; while a Direct3D device
  is lost (another program in full screen, a locked screen) TessalyHD
  draws through GDI and goes back once the device can be made again.
- The libraries they load while running (Direct3D, DirectDraw, DXVA2 and
  the Direct3D font library) come from the Windows system folder only,
  never from the folder of a backup.
TEXT
echo "release: $release (OrvendViewer $orvend_version, TessalyHD $tessaly_version)"
