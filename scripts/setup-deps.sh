#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the player need, and
# the pinned Ruffle web build. Safe to run again: it skips what is there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  build-essential cmake pkg-config ninja-build
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools
  qt6-webchannel-dev libqt6opengl6-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  # run time: web engine, media (WMV needs ugly + libav), fonts
  libqt6webenginecore6-bin libqt6svg6 qt6-qpa-plugins
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-tools
  gstreamer1.0-x  # textoverlay for the demo video's caption
  fonts-dejavu-core
  # tests: a real X server, input and screenshots
  xvfb xauth xdotool x11-utils imagemagick libx11-dev
)

# npm fetches Ruffle; a machine whose Node.js came from elsewhere keeps its own.
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Ruffle, pinned by package-lock.json.
if [ ! -f third_party/ruffle/node_modules/@ruffle-rs/ruffle/ruffle.js ]; then
  echo "setup: installing Ruffle from npm"
  (cd third_party/ruffle && npm ci --no-audit --no-fund --loglevel=error)
fi
