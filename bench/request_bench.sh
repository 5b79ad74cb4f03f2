#!/usr/bin/env bash
# Times one whole card request, process start to exit, as a logging program sees it, for
# the peers' 1600x1000 and 2000x1300 backgrounds; beside it, what libjpeg-turbo alone needs
# to decode and re-encode the same picture once, what a request that is rejected at once
# costs (process start, Qt, fonts, settings, one log line), and the whole request again with
# 10 000 cards of other calls in "Salida" and one of another contact under the card's own
# name (it takes the "_2" name).
# usage: bench/request_bench.sh [RUNS=21]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
runs=${1:-21}
build_release
make_inputs
build_floor

request='DEZEV$de=N0CALL$para=EA1XYZ/P$fecha=05/03/2024$hora=09:07$modo=SSB$banda=20m$reporte=59$sat=AO-91$nota=Gracias por el QSO'
time_runs() { # time_runs ARGS... → median ms over $runs runs (after 3 warm-ups)
  for i in 1 2 3; do "$build/src/zavazo" "$@" >/dev/null 2>&1 || true; done
  for ((i = 0; i < runs; i++)); do
    local t0 t1; stamp t0; "$build/src/zavazo" "$@" >/dev/null 2>&1 || true; stamp t1
    echo $(( t1 - t0 ))
  done | median | awk '{printf "%.1f", $1 / 1000}'
}

printf '| background | whole request (ms) | with 10 000 cards (ms) | rejected request (ms) | tj decode (ms) | tj encode (ms) | tj decode+encode (ms) |\n'
printf '|---|---|---|---|---|---|---|\n'
for size in 1600x1000 2000x1300; do
  home="$work/home_$size"
  make_home "$home" "$work/inputs/bg_$size.jpg"
  export ZAVAZO_HOME="$home"
  unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
  full=$(time_runs "$request")
  rejected=$(time_runs "sin-header")
  [[ -f "$home/Salida/EA1XYZ_P_05032024.jpg" ]] || { echo "no se escribió la QSL" >&2; exit 1; }
  crowded="$work/crowded_$size"
  make_home "$crowded" "$work/inputs/bg_$size.jpg"
  for ((n = 0; n < 10000; n++)); do
    ln "$work/inputs/bg_$size.jpg" "$crowded/Salida/EA${n}X_05032024.jpg"
  done
  ln "$work/inputs/bg_$size.jpg" "$crowded/Salida/EA1XYZ_P_05032024.jpg"
  export ZAVAZO_HOME="$crowded"
  among=$(time_runs "$request")
  [[ -f "$crowded/Salida/EA1XYZ_P_05032024_2.jpg" ]] || { echo "no se escribió la QSL _2" >&2; exit 1; }
  floor=$("$work/tjfloor" "$work/inputs/bg_$size.jpg" 50 | tail -n 1 | grep -oE '[0-9]+\.[0-9]+' | tr '\n' ' ')
  read -r dec enc both _ <<<"$floor"
  printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$size" "$full" "$among" "$rejected" "$dec" "$enc" "$both"
done
