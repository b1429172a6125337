#!/usr/bin/env bash
# Sets up, builds and runs the benchmark in one go: the player on the demo
# course (with first-frame markers) beside headless Chromium; prints the
# figures against their targets. Arguments go to tavrin-bench (see --help).
# Takes a few minutes; a timing run, not a test.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TAVRIN_BENCH_BUILD:-build-bench}

bash scripts/setup-deps.sh
if ! command -v chromium >/dev/null 2>&1; then
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  echo "bench: installing chromium (the peer)"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends chromium >/dev/null
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIN_BUILD_BENCH=ON >/dev/null
ninja -C "$build" tavrin-bench
bench="$build/bench/tavrin-bench"
# The player finds its course beside its executable.
"$bench" --lay-course

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  TAVRIN_BENCH_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$bench" "$@"
fi
exec "$bench" "$@"
