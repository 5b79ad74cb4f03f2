#!/usr/bin/env bash
# Takes the guide's pictures of the program on a virtual X server, driven with real X input:
# the main window on the example project with live cards on ("ventana.jpg"), and the list
# window of an ADIF log ("lista.jpg"). scripts/screenshot.sh [FOLDER] (docs/ by default).
# The guide's PDF is made from them at build time; run this again when the windows change.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZAVAZO_BUILD_DIR:-$root/build-release}"

if [[ ${1:-} != --inside ]]; then
  output="$(realpath -m -- "${1:-$root/docs}")"
  "$root/scripts/deps.sh"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DZAVAZO_BUILD_TESTS=OFF -DZAVAZO_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" --parallel "$(nproc)" --target zavazo zavazo-batch
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$output"
  xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1280x800x24" \
    bash "${BASH_SOURCE[0]}" --inside "$work" "$build" "$output"
  exit
fi

work=$2 build=$3 output=$4
source "$root/tests/app/RealWindowSupport.sh"
export ZAVAZO_HOME="$work/home"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
"$build/src/zavazo-batch" --demo >/dev/null
export ZAVAZO_OPEN_PROJECT="$ZAVAZO_HOME/MisQSLs/EJEMPLO.QSL"
# The whole card ("Ver la QSL entera"), whatever the first start would choose.
printf 'VerQSLEntera=1\r\n' >"$ZAVAZO_HOME/miConfig.ini"

# A few contacts of the example station, for the list.
log="$work/log.adi"
{
  printf '<PROGRAMID:6>Prueba<EOH>\n'
  for i in 1 2 3 4 5 6; do
    call=$(printf 'EA%dQS%d' "$i" "$i")
    printf '<STATION_CALLSIGN:6>N0CALL<CALL:%d>%s<QSO_DATE:8>2024030%d<TIME_ON:4>1%d15' \
      ${#call} "$call" "$i" "$i"
    printf '<BAND:3>20m<MODE:3>SSB<RST_SENT:2>59<EOR>\n'
  done
} >"$log"

shot() { # shot WINDOW FILE: that window alone, as JPEG
  import -window "$1" "$work/shot.png"
  convert "$work/shot.png" -quality 88 "$output/$2"
  echo "$output/$2"
}

start_program "$build/src/zavazo" "$work/geometry.txt" "$work/dump.QSL"
sleep 0.3
xdotool windowsize --sync "$window" 1200 760
sleep 0.5

# Live cards on, and one contact sent the way a logger sends it: the card shows in the
# window and the status line counts it.
choose_menu importae envivo
sleep 0.5
python3 - <<'PY'
import socket
record = (b"<call:6>EA9LIV<qso_date:8>20240401<time_on:4>1200<band:3>40m<mode:2>CW"
          b"<rst_sent:3>599<station_callsign:6>N0CALL<eor>")
socket.socket(socket.AF_INET, socket.SOCK_DGRAM).sendto(record, ("127.0.0.1", 2333))
PY
wait_for 10 test -f "$ZAVAZO_HOME/Salida/EA9LIV_01042024.jpg" || fail "en vivo no hizo la QSL"
sleep 1
shot "$window" ventana.jpg
choose_menu importae envivo

choose_menu importae deadif
wait_shown fileNameEdit "no se abrió el diálogo del ADIF"
type_into fileNameEdit "$log"
xdotool key Return
wait_shown Form5 "no se abrió la lista del ADIF"
click SelectarTodo
sleep 1
list=$(xdotool search --onlyvisible --name . | grep -vx "$window" | head -n 1)
shot "$list" lista.jpg
kill "$pid"
