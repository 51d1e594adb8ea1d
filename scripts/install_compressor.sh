#!/usr/bin/env bash
# Installs the project's Video for Windows compressor into the Wine prefix that
# WINEPREFIX names, as it is installed on Windows: the DLL in the 32-bit system
# folder and its Drivers32 entries for the MS Video 1 ('msvc') and MPEG-4
# ('xvid') handlers. The entries replace Wine's own 'msvc', which can only
# decode. Idempotent. Argument: the built vfwenc.dll.
set -euo pipefail
dll=$1
[ -f "$dll" ] || { echo "install_compressor: $dll not built" >&2; exit 1; }
system=$WINEPREFIX/drive_c/windows/system32
[ -d "$system" ] || { echo "install_compressor: no prefix at $WINEPREFIX" >&2; exit 1; }
cmp -s "$dll" "$system/vfwenc.dll" || cp "$dll" "$system/vfwenc.dll"

entries=$(mktemp --suffix=.reg)
trap 'rm -f "$entries"' EXIT
printf '%s\r\n' 'REGEDIT4' '' \
  '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\Drivers32]' \
  '"vidc.msvc"="vfwenc.dll"' '"vidc.xvid"="vfwenc.dll"' '' >"$entries"
wine regedit /S "$(winepath -w "$entries")" </dev/null >/dev/null 2>&1
