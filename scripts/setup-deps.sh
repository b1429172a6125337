#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the player need, and
# the pinned Ruffle web build. Safe to run again: it skips what is there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  build-essential cmake pkg-config ninja-build
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools
  qt6-webchannel-dev qt6-declarative-dev libqt6opengl6-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libxcb1-dev
  # run time: web engine, media (WMV needs ugly + libav), fonts
  libqt6webenginecore6-bin libqt6svg6 qt6-qpa-plugins
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-tools
  gstreamer1.0-x  # textoverlay for the demo video's caption
  gstreamer1.0-alsa  # sound straight to the device where no sound server runs
  fonts-dejavu-core
  # tests: a real X server, input and screenshots
  xvfb xauth xdotool x11-utils imagemagick
  openbox  # the broken-course reports and the benchmark's screen figures under a window manager
  libx11-dev libxtst-dev  # the benchmark's clicks and the tests' probes through Xlib and XTest
  # tests: the locales below, made from its sources
  locales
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

# Locales of the double-byte code pages and UTF-8, for the tests that run the
# player from folders named in them: source, charset, name.
locales=(
  "zh_CN GBK zh_CN.GBK"
  "ja_JP SHIFT_JIS ja_JP.SJIS"
  "zh_TW BIG5 zh_TW.BIG5"
  "ko_KR EUC-KR ko_KR.EUC-KR"
  "en_US UTF-8 en_US.UTF-8"
)
for entry in "${locales[@]}"; do
  read -r source charset name <<<"$entry"
  # locale -a lists "zh_CN.GBK" as "zh_CN.gbk", "ko_KR.EUC-KR" as "ko_KR.euckr".
  listed="${name%%.*}.$(echo "${name#*.}" | tr -d '_-' | tr '[:upper:]' '[:lower:]')"
  if ! locale -a 2>/dev/null | grep -qx "$listed"; then
    if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
    echo "setup: making the locale $name"
    # Shift-JIS is no superset of ASCII (0x5C is the yen sign), which
    # localedef only warns about.
    $SUDO localedef -c --no-warnings=ascii -i "$source" -f "$charset" "$name"
  fi
done

# Ruffle, pinned by package-lock.json.
if [ ! -f third_party/ruffle/node_modules/@ruffle-rs/ruffle/ruffle.js ]; then
  echo "setup: installing Ruffle from npm"
  (cd third_party/ruffle && npm ci --no-audit --no-fund --loglevel=error)
fi
