#!/usr/bin/env bash
# Sets up a fresh machine, builds the player, lays the demo course beside it
# in build/demo/ and starts it. Without a display it walks the course itself
# in a virtual X server and keeps a screenshot of each step.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
bash scripts/build.sh build
demo=build/demo
cmake --install build --prefix "$demo" >/dev/null
[ -f "$demo/image/flash/zym.swf" ] || build/tools/tavrin-make-course "$demo"
if [ -n "${WAYLAND_DISPLAY:-}" ] || { [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; }; then
  exec "$demo/tavrin"
fi
echo "No display here: walking the demo course in a virtual X server (Xvfb)."
# A login session has one; Qt warns without it.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi
xvfb-run -a -s '-screen 0 1280x1024x24 -nolisten tcp' \
  build/tools/tavrin-demo-walk "$demo" build/demo-shots
