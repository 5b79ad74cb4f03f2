#!/usr/bin/env bash
# Installs what is missing, builds in Release and runs the program's main job: a card made
# through a request, as a logging program asks for one, in a demo program folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZAVAZO_BUILD_DIR:-$root/build-release}"

"$root/scripts/deps.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DZAVAZO_BUILD_TESTS=OFF -DZAVAZO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target zavazo zavazo-batch

export ZAVAZO_HOME="${ZAVAZO_HOME:-$root/demo}"
"$build/src/zavazo-batch" --demo >/dev/null
if [ $# -eq 0 ]; then
  set -- 'DEZEV$de=N0CALL$para=EA1XYZ/P$fecha=05/03/2024$hora=09:07$modo=SSB$banda=20m$reporte=59$sat=AO-91$nota=Gracias por el QSO, 73!'
fi
exec "$build/src/zavazo" "$@" </dev/null
