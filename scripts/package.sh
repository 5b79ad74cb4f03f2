#!/usr/bin/env bash
# Builds the Debian package of ZA VAZo with CPack, in Release, and prints its path.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZAVAZO_BUILD_DIR:-$root/build-package}"

"$root/scripts/deps.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DZAVAZO_BUILD_TESTS=OFF -DZAVAZO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)"
(cd "$build" && cpack -G DEB -B "$build/package" >/dev/null)
ls "$build"/package/zavazo_*.deb
