#!/usr/bin/env bash
# Configures and builds into build/ (or $1). In CI (CI=true) a warning fails
# the build.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
werror=OFF
[ "${CI:-}" = true ] && werror=ON
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIN_WERROR=$werror >/dev/null
cmake --build "$dir" -j "$(nproc)"
