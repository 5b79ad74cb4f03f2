#!/usr/bin/env bash
# Installs what is missing, builds in Release everything the program offers (the window, the
# headless commands and the help document), puts the example project into the user's program
# folder when it is not there yet and makes its card the way a logging program asks for one;
# then, when there is a display, opens the window on it. With arguments, they are passed to
# the program as a request.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZAVAZO_BUILD_DIR:-$root/build-release}"

"$root/scripts/deps.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DZAVAZO_BUILD_TESTS=OFF -DZAVAZO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" \
  --target zavazo zavazo-batch zavazo-live zavazo_help

# The program folder is the user's own ($ZAVAZO_HOME, else ~/.local/share/zavazo), the same
# one the installed program uses: the example is added to it, and nothing there is replaced.
folder=$("$build/src/zavazo-batch" --demo)
echo "Carpeta del programa: $folder" >&2
if [ -d "$root/demo/MisQSLs" ] && [ "$root/demo" != "$folder" ]; then
  # Earlier versions of this script kept their folder in the checkout; nothing is moved.
  echo "La carpeta $root/demo ya no se usa; para seguir con ella: ZAVAZO_HOME=$root/demo $0" >&2
fi
if [ $# -gt 0 ]; then
  exec "$build/src/zavazo" "$@" </dev/null
fi

request='DEZEV$de=N0CALL$para=EA1XYZ/P$fecha=05/03/2024$hora=09:07$modo=SSB$banda=20m$reporte=59$sat=AO-91$nota=Gracias por el QSO, 73!'
# The request never opens a window; a failed one would open it on a display.
if card=$(DISPLAY= WAYLAND_DISPLAY= "$build/src/zavazo" "$request" </dev/null); then
  echo "QSL de ejemplo: $card"
else
  echo "No se hizo la QSL de ejemplo (el motivo, arriba)."
fi

project="$folder/MisQSLs/EJEMPLO.QSL"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  if [ -f "$project" ]; then
    echo "Abriendo la ventana con $project"
    ZAVAZO_OPEN_PROJECT="$project" exec "$build/src/zavazo" </dev/null
  fi
  exec "$build/src/zavazo" </dev/null
fi
echo "No hay pantalla (DISPLAY): la ventana no se abre. Para verla, ejecute scripts/run.sh"
echo "en una sesión gráfica, o en un servidor X virtual: xvfb-run -a scripts/run.sh"
