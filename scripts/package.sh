#!/usr/bin/env bash
# Builds the Debian package of ZA VAZo with CPack, in Release with Debian's hardening flags,
# prints lintian's findings on standard error and the package's path on standard output.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZAVAZO_BUILD_DIR:-$root/build-package}"

"$root/scripts/deps.sh"

# All of Debian's hardening, immediate binding included.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DZAVAZO_BUILD_TESTS=OFF -DZAVAZO_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
(cd "$build" && cpack -G DEB -B "$build/package" >/dev/null)
deb=$(ls "$build"/package/zavazo_*.deb)
if command -v lintian >/dev/null; then
  lintian --no-cfg "$deb" >&2 || true
fi
echo "$deb"
