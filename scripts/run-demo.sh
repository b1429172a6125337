#!/usr/bin/env bash
# Sets up a fresh machine, builds the player, lays the demo course beside it
# in build/demo/ and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
bash scripts/build.sh build
demo=build/demo
cmake --install build --prefix "$demo" >/dev/null
[ -f "$demo/image/flash/zym.swf" ] || build/tools/tavrin-make-course "$demo"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display here. Run the player in a virtual X server instead:"
  echo "  xvfb-run -a -s '-screen 0 1280x1024x24' $demo/tavrin"
  exit 1
fi
exec "$demo/tavrin"
