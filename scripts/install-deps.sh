#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the demo need.
# Idempotent: does nothing when everything is already there.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools libqt6sql6-sqlite
  qt6-translations-l10n
  qt6-webengine-dev qt6-httpserver-dev qt6-websockets-dev
  libvlc-dev libvlc-bin vlc-plugin-base vlc-plugin-video-output
  libsodium-dev libx11-dev libxfixes-dev libsqlite3-dev
  xvfb xauth x11-utils ffmpeg curl openssl vlc-bin
  xdotool python3 python3-xlib clang-14 libclang-rt-14-dev
  fonts-liberation2 iproute2
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
