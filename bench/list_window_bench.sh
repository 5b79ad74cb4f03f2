#!/usr/bin/env bash
# The list window's batch against zavazo-batch on the same log, background and jobs: wall
# time per card, the progress updates that reach the window per second, and how long Esc
# takes to stop the batch.
# Then the list itself on a log of LIST contacts, without a batch: opening it, "Selectar Todo",
# a sort on "Call" and back, and "EA1" typed into the filter and cleared.
# usage: [ROUNDS=3] [JOBS=nproc] [LIST=100000] bench/list_window_bench.sh [CARDS=10000] [SIZE=1600x1000]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cards=${1:-10000}
size=${2:-1600x1000}
jobs=${JOBS:-$(nproc)}
rounds=${ROUNDS:-3}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZAVAZO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target zavazo-batch list_window_bench >/dev/null
# The peers' photo-like backgrounds when their generator can run; else the program's own
# demo picture (1600 x 1000). Both programs get the same one, which is what is compared.
if /usr/bin/python3 -c 'import PIL' 2>/dev/null; then
  make_inputs
  background="$work/inputs/bg_$size.jpg"
else
  ZAVAZO_HOME="$work/demo" QT_QPA_PLATFORM=offscreen "$build/src/zavazo-batch" --demo >/dev/null
  background="$work/demo/Fondos/EJEMPLO.jpg"
  size="1600x1000 (demo picture)"
fi
make_home "$work/home" "$background"

make_log() { # make_log CONTACTS: an ADIF log on stdout
  /usr/bin/python3 - "$1" <<'PY'
import sys
n = int(sys.argv[1])
print("<PROGRAMID:5>bench<EOH>")
for i in range(n):
    call = "EA%dX%05d" % (i % 10, i)
    f = {"STATION_CALLSIGN": "N0CALL", "CALL": call, "QSO_DATE": "202401%02d" % (i % 28 + 1),
         "TIME_ON": "%04d" % (i % 2400), "MODE": "SSB", "BAND": ("20M", "40M", "2M", "70CM")[i % 4],
         "RST_SENT": "59", "COMMENT": "Tnx QSO %d 73" % i}
    print("".join("<%s:%d>%s" % (k, len(v), v) for k, v in f.items()) + "<EOR>")
PY
}
make_log "$cards" >"$work/log.adi"

project="$work/home/MisQSLs/BENCH.QSL"
for ((r = 0; r < rounds; r++)); do
  rm -rf "$work/home/Salida"; mkdir -p "$work/home/Salida"
  t0=$(now_ns)
  ZAVAZO_HOME="$work/home" QT_QPA_PLATFORM=offscreen "$build/src/zavazo-batch" --project BENCH.QSL \
    --adif "$work/log.adi" --jobs "$jobs" --out "$work/home/Salida" >/dev/null 2>&1
  t1=$(now_ns)
  echo "batch $(( (t1 - t0) / 1000000 ))" >>"$work/rounds"
  rm -rf "$work/home/Salida"; mkdir -p "$work/home/Salida"
  "$build/bench/list_window_bench" "$work/home" "$project" "$work/log.adi" "$jobs" >"$work/window"
  cat "$work/window" >&2
  echo "window $(grep -oE 'wall_ms=[0-9.]+' "$work/window" | cut -d= -f2) $(grep -oE 'ui_updates_per_s=[0-9.]+' "$work/window" | cut -d= -f2)" >>"$work/rounds"
done
# Esc pressed about a quarter of the way in (the batch calls the window's events about
# twice per card).
rm -rf "$work/home/Salida"; mkdir -p "$work/home/Salida"
"$build/bench/list_window_bench" "$work/home" "$project" "$work/log.adi" "$jobs" $(( cards / 2 )) >"$work/esc"

b=$(grep '^batch ' "$work/rounds" | cut -d' ' -f2 | median)
w=$(grep '^window ' "$work/rounds" | cut -d' ' -f2 | median)
u=$(grep '^window ' "$work/rounds" | cut -d' ' -f3 | median)
printf '| %d cards, %s, %d jobs | zavazo-batch ms/card | window ms/card | window / batch | progress updates/s in the window |\n' "$cards" "$size" "$jobs"
printf '|---|---|---|---|---|\n'
awk -v b="$b" -v w="$w" -v u="$u" -v n="$cards" -v r="$rounds" \
  'BEGIN { printf "| median of %s rounds | %.2f | %.2f | %.2fx | %.1f |\n", r, b / n, w / n, w / b, u }'
printf 'Esc: %s\n' "$(grep -oE 'cards=[0-9]+|esc_to_question_ms=[0-9.-]+|esc_to_stop_ms=[0-9.]+' "$work/esc" | tr '\n' ' ')"

make_log "${LIST:-100000}" >"$work/list.adi"
printf 'List of %s contacts: %s\n' "${LIST:-100000}" \
  "$("$build/bench/list_window_bench" "$work/home" "$project" "$work/list.adi" 0 2>/dev/null)"
