#!/usr/bin/env bash
# Initialises the private Wine prefix named by WINEPREFIX once. Several test
# programs may start at the same moment, so the work is done under a lock.
set -euo pipefail
mkdir -p "$HOME" "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock 9
# The stamp's name changes with what is set up below (scripts/wine_env.sh
# looks for the same name), so that prefixes made before are set up again.
stamp=$WINEPREFIX/.viewer-ready-2
[ -f "$stamp" ] && exit 0

# Set up with the display the caller has: a prefix made without one leaves the
# desktop unable to show windows later.
wineboot -i >/dev/null 2>&1
# A crashing program must end with an exit code, not wait on a dialog.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
# Without a window manager the windows get no title bars; keep them unmanaged.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
# Wine ignores the packaged fonts until they sit in the prefix's font folder.
if [ -d /usr/share/wine/fonts ]; then
  cp -n /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
fi
# Direct3D without its command-stream thread: each device has one that polls,
# and with a device per channel tile (the tests and benchmarks that force the
# Direct3D path make 16) they starve the machine; without it a present has
# also finished when its call returns.
wine reg add 'HKCU\Software\Wine\Direct3D' /v csmt /t REG_DWORD /d 0 /f >/dev/null 2>&1
touch "$stamp"
