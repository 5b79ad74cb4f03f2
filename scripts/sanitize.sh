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
# intercept_tls_get_addr=0: LeakSanitizer as Debian 12 ships it (GCC 12) guesses the size of
# each block of thread-locals that glibc allocates for a library loaded with dlopen (the
# window's). When the block happens to start 16 bytes into a page it reads a "header" that is
# not there and crashes at exit ("Tracer caught signal 11"); whether it does depends on how
# many allocations came before, so it moves with paths, fonts and the machine. Without the
# guess the blocks are still scanned: glibc's dynamic linker allocates them, and LeakSanitizer
# takes its allocations as reachable, so what a thread-local holds is never called a leak.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 900 </dev/null
