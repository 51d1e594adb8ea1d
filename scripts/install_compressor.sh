#!/usr/bin/env bash
# Installs the project's Video for Windows compressor into the Wine prefix that
# WINEPREFIX names the way a Windows user installs it: its .inf run by the
# system's setup library (its DefaultInstall section, the one right-click,
# Install runs), from a folder that holds vfwenc.inf and vfwenc.dll (the
# release folder). Whatever an earlier install left is removed first, so that
# what the prefix has afterwards came from this .inf; the result is checked,
# for the setup library reports no failure. Argument: the folder.
set -euo pipefail
folder=$(cd "$1" && pwd)
for file in vfwenc.dll vfwenc.inf; do
  [ -f "$folder/$file" ] || { echo "install_compressor: no $file in $folder" >&2; exit 1; }
done
system=$WINEPREFIX/drive_c/windows/system32
[ -d "$system" ] || { echo "install_compressor: no prefix at $WINEPREFIX" >&2; exit 1; }

drivers='HKLM\Software\Microsoft\Windows NT\CurrentVersion\Drivers32'
handlers=(vidc.msvc vidc.xvid vidc.dmsv)
rm -f "$system/vfwenc.dll"
for handler in "${handlers[@]}"; do
  wine reg delete "$drivers" /v "$handler" /f </dev/null >/dev/null 2>&1 || true
done

# 128: no reboot prompt, whatever the section asks.
wine rundll32 setupapi.dll,InstallHinfSection DefaultInstall 128 "$(winepath -w "$folder/vfwenc.inf")" \
  </dev/null >/dev/null 2>&1

cmp -s "$folder/vfwenc.dll" "$system/vfwenc.dll" || { echo "install_compressor: vfwenc.dll not installed" >&2; exit 1; }
expected=(vfwenc.dll vfwenc.dll msvidc32.dll)
for i in "${!handlers[@]}"; do
  value=$(wine reg query "$drivers" /v "${handlers[$i]}" </dev/null 2>/dev/null | tr -d '\r' |
    awk -v name="${handlers[$i]}" '$1 == name { print $3 }')
  [ "$value" = "${expected[$i]}" ] ||
    { echo "install_compressor: ${handlers[$i]} is '$value', not ${expected[$i]}" >&2; exit 1; }
done
