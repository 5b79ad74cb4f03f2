#!/usr/bin/env bash
# Takes the screenshot of the main window on the example project, on a virtual X server, for
# software centres and the guide: scripts/screenshot.sh [OUTPUT.png] (docs/ventana.png).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZAVAZO_BUILD_DIR:-$root/build-release}"

if [[ ${1:-} != --inside ]]; then
  output="$(realpath -m -- "${1:-$root/docs/ventana.png}")"
  "$root/scripts/deps.sh"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DZAVAZO_BUILD_TESTS=OFF -DZAVAZO_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" --parallel "$(nproc)" --target zavazo zavazo-batch
  exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1280x800x24" \
    bash "${BASH_SOURCE[0]}" --inside "$build" "$output"
fi

build=$2 output=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ZAVAZO_HOME="$work/home"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
"$build/src/zavazo-batch" --demo >/dev/null
ZAVAZO_OPEN_PROJECT="$ZAVAZO_HOME/MisQSLs/EJEMPLO.QSL" ZAVAZO_DEBUG_GEOMETRY="$work/geometry" \
  "$build/src/zavazo" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 100); do [[ -s "$work/geometry" ]] && break; sleep 0.1; done
sleep 1
import -window root "$output"
kill "$pid"
echo "$output"
