#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
bash scripts/build.sh build
cd build
jobs=$(nproc); [ "$jobs" -gt 6 ] && jobs=6
ctest --output-on-failure -j "$jobs" "$@"
