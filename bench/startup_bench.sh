#!/usr/bin/env bash
# Times the start of the windowed program: from the process's start to the main window's
# first paint on the screen, on a virtual X server (Xvfb, 1600x1000). Two cases: the empty
# window, and the window opening the demo project (background decoded, card drawn, thumbnail
# made before the first paint). The program prints the time of that paint when
# ZAVAZO_BENCH_FIRST_PAINT=1 and ends right after it.
# usage: bench/startup_bench.sh [RUNS=21]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
runs=${1:-21}

if [[ "${1:-}" == --inside ]]; then
  runs=$2
  first_paint_ms() { # first_paint_ms ENV... → median ms from exec to first paint
    for ((i = 0; i < runs + 3; i++)); do
      local t0 painted
      t0=$(now_ns)
      painted=$(env "$@" ZAVAZO_BENCH_FIRST_PAINT=1 "$build/src/zavazo" 2>>"$work/err.txt" \
        | awk '$1 == "first-paint" { print $2 }')
      [[ -n "$painted" ]] || { echo "la ventana no se pintó: $(cat "$work/err.txt")" >&2; exit 1; }
      ((i < 3)) || echo $(((painted - t0) / 1000))
    done | median | awk '{printf "%.1f", $1 / 1000}'
  }
  empty=$(first_paint_ms ZAVAZO_OPEN_PROJECT=)
  demo=$(first_paint_ms ZAVAZO_OPEN_PROJECT="$ZAVAZO_HOME/MisQSLs/EJEMPLO.QSL")
  printf '| window | first paint (ms) |\n|---|---:|\n'
  printf '| empty | %s |\n| demo project (1600 x 1000) | %s |\n' "$empty" "$demo"
  exit 0
fi

command -v xvfb-run >/dev/null || { echo "hace falta xvfb-run (paquete xvfb)" >&2; exit 1; }
build_release
export ZAVAZO_HOME="$work/home"
"$build/src/zavazo-batch" --demo >/dev/null
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" \
  bash "$0" --inside "$runs"
