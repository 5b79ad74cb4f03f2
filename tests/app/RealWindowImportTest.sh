#!/usr/bin/env bash
# An ADIF log turned into cards by the real program on a real X server: "Importar" → "de
# ADIF" with the log's path typed into the file dialog, "Seleccionar todo" and "¡Hacer QSLs!" in
# the list window, first narrowed by the filter box and then whole, the report answered, the
# list closed with Esc and, opened again, with its close box, and the program quit, all
# through the pointer and the keyboard (xdotool). Every contact of the log leaves a JPEG named
# call_date.jpg in "Salida".
# usage: RealWindowImportTest.sh ZAVAZO_EXE ZAVAZO_BATCH_EXE
# Exit status 77 (skipped) when xvfb-run, xdotool or python3 is missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/RealWindowSupport.sh"

if [[ "${1:-}" != --inside ]]; then
  real_window_start_xvfb "$0" -- "$1" "$2"
fi
work=$2 exe=$3 batch=$4

"$batch" --demo >/dev/null
export ZAVAZO_OPEN_PROJECT="$ZAVAZO_HOME/MisQSLs/EJEMPLO.QSL"

# Twenty contacts of the demo's station, each with its own call and day.
log="$work/log.adi" expected="$work/expected.txt"
{
  printf 'Log de prueba\n<PROGRAMID:6>Prueba<EOH>\n'
  for i in $(seq 1 20); do
    call=$(printf 'EA%dQ%02d' $((i % 9 + 1)) "$i") date=$(printf '202403%02d' "$i")
    printf '<STATION_CALLSIGN:6>N0CALL <CALL:%d>%s <QSO_DATE:8>%s <TIME_ON:4>%02d15\n' \
      ${#call} "$call" "$date" $((i % 24))
    printf '<BAND:3>20m <MODE:3>SSB <RST_SENT:2>59 <EOR>\n'
    echo "${call}_$date.jpg" >>"$expected"
  done
} >"$log"

start_program "$exe" "$work/geometry.txt" "$work/dump.QSL"
choose_menu importae deadif
wait_shown fileNameEdit "no se abrió el diálogo del ADIF"
type_into fileNameEdit "$log"
xdotool key Return
wait_shown Form5 "no se abrió la lista del ADIF"

make_cards() { # make_cards COUNT: "Seleccionar todo", "¡Hacer QSLs!" and the report answered
  click SelectarTodo
  sleep 0.2
  click HacerQSLs
  wait_for 25 any_message || fail "Hacer QSLs! no terminó"
  message_shown "Se hicieron $1 QSLs" || fail "el informe no dice $1 QSLs"
  answer default
  wait_for 5 eval '! any_message' || fail "el informe no se cerró"
}

# Narrowed to the calls with "EA2" (contacts 1, 10 and 19), "Seleccionar todo" takes those three.
type_into Filtro "ea2"
sleep 0.3
make_cards 3
click Filtro
xdotool key ctrl+a BackSpace
sleep 0.3
make_cards 20

# Esc closes the idle list.
click Lista 40 40
xdotool key Escape
wait_for 5 gone Form5 || fail "Esc no cerró la lista"

# Opened again, the list is the program's other window; its close box takes it away.
choose_menu importae deadif
wait_shown fileNameEdit "no se abrió el diálogo del ADIF"
type_into fileNameEdit "$log"
xdotool key Return
wait_shown Form5 "no se abrió la lista del ADIF otra vez"
list=$(xdotool search --onlyvisible --name . | grep -vx "$window" | head -n 1)
[[ -n "$list" ]] || fail "no se encuentra la ventana de la lista"
close_window "$list"
wait_for 5 gone Form5 || fail "la lista no se cerró"

# "Importar" → "en vivo": a contact sent as a bare ADIF datagram to the usual port becomes a
# card. Where another program holds that port the box says so and this part is left out;
# any other box is a failure.
choose_menu importae envivo
sleep 0.5
if any_message; then
  grep -q '^message .*el puerto ya lo usa otro programa' "$geometry" \
    || fail "en vivo mostró un mensaje en lugar de escuchar"
  echo "el puerto 2333 está ocupado: no se prueba en vivo" >&2
  answer default
else
  python3 - <<'PY'
import socket
record = b"<call:6>EA9LIV<qso_date:8>20240401<time_on:4>1200<band:3>40m<mode:2>CW" \
         b"<rst_sent:3>599<station_callsign:6>N0CALL<eor>"
socket.socket(socket.AF_INET, socket.SOCK_DGRAM).sendto(record, ("127.0.0.1", 2333))
PY
  wait_for 10 test -f "$ZAVAZO_HOME/Salida/EA9LIV_01042024.jpg" || fail "en vivo no hizo la QSL"
  echo "EA9LIV_01042024.jpg" >>"$expected"
  choose_menu importae envivo
fi
quit_program no

made=$(find "$ZAVAZO_HOME/Salida" -mindepth 1 -printf '%f\n' | LC_ALL=C sort)
diff -u <(LC_ALL=C sort "$expected") <(echo "$made") >&2 || fail "Salida no tiene una QSL por contacto"
while read -r name; do
  [[ "$(od -An -tx1 -N3 "$ZAVAZO_HOME/Salida/$name" | tr -d ' ')" == ffd8ff ]] \
    || fail "$name no es un JPEG"
  if command -v identify >/dev/null; then
    [[ "$(identify -format '%m' "$ZAVAZO_HOME/Salida/$name" 2>/dev/null)" == JPEG ]] \
      || fail "$name no se puede leer como JPEG"
  fi
done <"$expected"
echo "OK"
