#!/usr/bin/env bash
# Installs what is missing, builds in Release, fills a demo program folder and makes its
# card the way a logging program asks for one; then, when there is a display, opens the
# window on the demo project. With arguments, they are passed to the program as a request.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZAVAZO_BUILD_DIR:-$root/build-release}"

"$root/scripts/deps.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DZAVAZO_BUILD_TESTS=OFF -DZAVAZO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target zavazo zavazo-batch

export ZAVAZO_HOME="${ZAVAZO_HOME:-$root/demo}"
"$build/src/zavazo-batch" --demo >/dev/null
if [ $# -gt 0 ]; then
  exec "$build/src/zavazo" "$@" </dev/null
fi

request='DEZEV$de=N0CALL$para=EA1XYZ/P$fecha=05/03/2024$hora=09:07$modo=SSB$banda=20m$reporte=59$sat=AO-91$nota=Gracias por el QSO, 73!'
# The request never opens a window; a failed one would open it on a display.
card=$(DISPLAY= WAYLAND_DISPLAY= "$build/src/zavazo" "$request" </dev/null)
echo "QSL de ejemplo: $card"

project="$ZAVAZO_HOME/MisQSLs/EJEMPLO.QSL"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Abriendo la ventana con $project"
  ZAVAZO_OPEN_PROJECT="$project" exec "$build/src/zavazo" </dev/null
fi
echo "No hay pantalla (DISPLAY): la ventana no se abre. Para verla, ejecute scripts/run.sh"
echo "en una sesión gráfica, o en un servidor X virtual: xvfb-run -a scripts/run.sh"
