#!/usr/bin/env bash
# Fuzzes one target with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer:
#   scripts/fuzz.sh TARGET SECONDS      (TARGET: adif cabrillo project settings
#                                        request_parse request picture live_feeds)
# New inputs that reach new code go to build-fuzz/corpus/TARGET; a crash is written to the
# current folder as crash-*, and can be added to tests/fuzz/seeds/ once it is fixed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZAVAZO_FUZZ_BUILD_DIR:-$root/build-fuzz}"
if [[ $# -ne 2 ]]; then
  sed -n '2,6p' "${BASH_SOURCE[0]}" >&2
  exit 2
fi
target=$1 seconds=$2

"$root/scripts/deps.sh"
if ! command -v clang++ >/dev/null; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo -n); fi
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends clang </dev/null
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZAVAZO_FUZZ=ON -DZAVAZO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "zavazo_fuzz_$target"

case $target in
  request_parse) seeds=request ;;
  live_feeds) seeds=live ;;
  *) seeds=$target ;;
esac
corpus="$build/corpus/$target"
mkdir -p "$corpus"
inputs=("$corpus" "$root/tests/fuzz/seeds/$seeds")
shared="$root/../shared/corpus"
case $target in
  adif | live_feeds) [[ -d "$shared/adif" ]] && inputs+=("$shared/adif") ;;
  cabrillo) [[ -d "$shared/cabrillo" ]] && inputs+=("$shared/cabrillo") ;;
esac
export QT_QPA_PLATFORM=offscreen
# fontconfig keeps its caches to the end of the process.
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0"
exec "$build/tests/fuzz/zavazo_fuzz_$target" -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=2048 -max_len=262144 "${inputs[@]}"
