#!/usr/bin/env bash
# Installs what is missing, builds in Release and runs the program's main job.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZAVAZO_BUILD_DIR:-$root/build-release}"

"$root/scripts/deps.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DZAVAZO_BUILD_TESTS=OFF -DZAVAZO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target zavazo

export ZAVAZO_HOME="${ZAVAZO_HOME:-$root/demo}"
exec "$build/src/zavazo" "$@" </dev/null
