#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs the whole suite with them (CI does this after the plain run).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZAVAZO_SANITIZE_BUILD_DIR:-$root/build-sanitize}"

"$root/scripts/deps.sh"
# -O1 with line tables only: the sanitizers' usual setting, and a build about twice as quick
# as with full debug information.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="-O1 -g1" \
  -DCMAKE_CXX_FLAGS="-O1 -g1" -DZAVAZO_SANITIZE=ON -DZAVAZO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)"

export QT_QPA_PLATFORM=offscreen
# Leaks are looked for everywhere, ours under Qt's event loop included; only the one-time
# caches of a few system libraries that never call our code are suppressed (lsan.supp).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# LeakSanitizer as Debian 12 ships it (GCC 12) can crash at exit ("Tracer caught signal 11",
# a DTLS entry with a nonsense address) while scanning the thread-local variables of a
# library loaded with dlopen, the window's: whether it does depends only on how many bytes
# of them that library has (48 crashed, 80 did not). A larger reserve of static TLS for
# loaded libraries keeps the scan working whatever their size; the program is not changed.
export GLIBC_TUNABLES="glibc.rtld.optional_static_tls=16384"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 900 </dev/null
