#!/usr/bin/env bash
# Installs what the build and the tests need. Idempotent: a second run on a
# machine that has everything only checks and returns.
set -euo pipefail

PACKAGES=(
  g++-mingw-w64-i686-posix mingw-w64-tools cmake nasm make pkg-config dpkg-dev
  wine wine32:i386 fonts-wine
  libgl1:i386 libglx-mesa0:i386 libgl1-mesa-dri:i386 libxrender1:i386
  libxrandr2:i386 libxi6:i386 libxcursor1:i386 libxinerama1:i386
  libxcomposite1:i386 libxxf86vm1:i386
  xvfb xauth xdotool imagemagick pulseaudio pulseaudio-utils sox
  googletest ffmpeg python3 g++ clang libclang-rt-14-dev clang-format-14
)

missing() {
  local p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

# A deb-src entry for every deb entry the machine already has, so that
# `apt-get source` reaches the same archive the binaries come from.
add_source_entries() {
  local out=/etc/apt/sources.list.d/project-deb-src.sources
  [ -f "$out" ] && return 0
  local tmp
  tmp=$(mktemp)
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    [ "$f" = "$out" ] && continue
    # Each deb822 stanza whose Types holds "deb" is copied with Types: deb-src.
    awk 'BEGIN { RS=""; ORS="\n\n" }
         /(^|\n)Types:[^\n]*deb/ && !/(^|\n)Enabled: *no/ {
           gsub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f" >>"$tmp"
  done
  if [ -f /etc/apt/sources.list ]; then
    awk '$1 == "deb" { $1 = "deb-src"; print }' /etc/apt/sources.list >"$tmp.list"
    if [ -s "$tmp.list" ]; then
      cp "$tmp.list" /etc/apt/sources.list.d/project-deb-src.list
    fi
    rm -f "$tmp.list"
  fi
  # Only archives that are Debian's own are mirrored as sources.
  if [ -s "$tmp" ]; then
    awk 'BEGIN { RS=""; ORS="\n\n" } /debian/' "$tmp" >"$out"
  fi
  rm -f "$tmp"
}

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  NEED_UPDATE=1
fi
add_source_entries

todo=$(missing)
if [ -n "$todo" ] || [ -n "${NEED_UPDATE:-}" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  todo=$(missing)
  if [ -n "$todo" ]; then
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $todo
  fi
fi
# apt-get source needs the deb-src lists even when every package was there.
if ! ls /var/lib/apt/lists/*_source_Sources* >/dev/null 2>&1; then
  apt-get update -qq
fi
echo "setup: packages ready"
