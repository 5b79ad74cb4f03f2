#!/usr/bin/env bash
# A text dragged on the card itself with a real mouse on a real X server: a press on the text
# where it is drawn (its place on the card comes from ZAVAZO_DEBUG_GEOMETRY), moves, the
# release; the text moved exactly as far as the pointer did. A drag that starts beside the
# texts moves nothing. The design is read from what the program writes on a confirmed quit.
# usage: RealWindowCardDragTest.sh ZAVAZO_EXE ZAVAZO_BATCH_EXE
# Exit status 77 (skipped) when xvfb-run, xdotool or python3 is missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/RealWindowSupport.sh"

if [[ "${1:-}" != --inside ]]; then
  real_window_start_xvfb "$0" -- "$1" "$2"
fi
work=$2 exe=$3 batch=$4

"$batch" --demo >/dev/null
# The card at full size, so that a pixel on the screen is 15 twips of the design.
printf 'VerQSLEntera=0\r\n' >"$ZAVAZO_HOME/miConfig.ini"
project="$ZAVAZO_HOME/MisQSLs/EJEMPLO.QSL"
export ZAVAZO_OPEN_PROJECT="$project"
declare -A before
for key in CallX CallY NombresX NombresY DomiX DomiY OtroX OtroY; do
  before[$key]=$(project_value "$project" "$key")
done
start_program "$exe" "$work/geometry.txt" "$work/dump.QSL"
wait_for 10 has_width text:Nombres || fail "la geometría no dice dónde está Nombres"

read -r cx cy _ _ < <(place Picture1)
read -r vx vy vw vh < <(place ScrollableContainer)
# Screen pixel of a point of the card given in twips.
screen_x() { awk -v t="$1" -v c="$cx" 'BEGIN { printf "%d", c + t / 15 }'; }
screen_y() { awk -v t="$1" -v c="$cy" 'BEGIN { printf "%d", c + t / 15 }'; }
inside_view() { (($1 > vx + 2 && $1 < vx + vw - 20 && $2 > vy + 2 && $2 < vy + vh - 20)); }

drag() { # drag X Y DX DY: press, six moves, release
  pointer_to "$1" "$2"
  sleep 0.2
  xdotool mousedown 1
  local step
  for step in 1 2 3 4 5 6; do
    xdotool mousemove --sync $(($1 + $3 * step / 6)) $(($2 + $4 * step / 6))
    sleep 0.05
  done
  sleep 0.2
  xdotool mouseup 1
  sleep 0.3
}

# Beside the texts: left of them all, under the lowest one.
bottom=$(awk '$1 ~ /^text:/ && $4 > 0 { b = $3 + $5; if (b > m) m = b } END { printf "%d", m }' "$geometry")
bx=$((cx + 3)) by=$(($(screen_y "$bottom") + 20))
inside_view "$bx" "$by" || fail "no hay un punto libre del diseño a la vista ($bx,$by)"
awk -v x=$(((bx - cx) * 15)) -v y=$(((by - cy) * 15)) '
  $1 ~ /^text:/ && x >= $2 && x <= $2 + $4 && y >= $3 && y <= $3 + $5 { hit = 1 }
  END { exit hit }' "$geometry" || fail "el punto libre cae sobre un texto"
drag "$bx" "$by" 120 40

# On the text Nombres, a little left of its middle, then 150 px left and 80 px down.
dx=-150 dy=80
read -r tx ty tw th < <(place text:Nombres)
awk -v x="$tx" -v y="$ty" -v ex="${before[NombresX]}" -v ey="${before[NombresY]}" \
  'BEGIN { exit !(x == ex && y == ey) }' || fail "la pulsación fuera de los textos movió Nombres"
px=$(screen_x "$(awk -v x="$tx" -v w="$tw" 'BEGIN { print x + w / 3 }')")
py=$(screen_y "$(awk -v y="$ty" -v h="$th" 'BEGIN { print y + h / 2 }')")
inside_view "$px" "$py" || fail "Nombres no está a la vista ($px,$py)"
inside_view $((px + dx)) $((py + dy)) || fail "el destino no está a la vista"
drag "$px" "$py" "$dx" "$dy"
moved() { awk -v want="$(awk -v x="$tx" -v d="$dx" 'BEGIN { print x + d * 15 }')" \
  '$1 == "text:Nombres" { d = $2 - want; exit !(d < 1 && d > -1) }' "$geometry"; }
wait_for 5 moved || fail "Nombres no se movió con el puntero: $(place text:Nombres)"

quit_program yes
dump="$work/dump.QSL"
[[ -f "$dump" ]] || fail "no se escribió el diseño al salir"
x=$(project_value "$dump" NombresX) y=$(project_value "$dump" NombresY)
echo "Nombres de $tx,$ty a $x,$y"
awk -v x="$x" -v y="$y" -v ex="$tx" -v ey="$ty" -v dx="$dx" -v dy="$dy" 'BEGIN {
  exit !(x == ex + dx * 15 && y == ey + dy * 15) }' || fail "Nombres no se movió $dx,$dy píxeles"
# Only Nombres moved, and Sí to the save question wrote it into the project.
for key in CallX CallY DomiX DomiY OtroX OtroY; do
  [[ "$(project_value "$dump" "$key")" == "${before[$key]}" ]] || fail "$key cambió"
done
[[ "$(project_value "$project" NombresX)" == "$x" ]] || fail "el proyecto no se guardó"
echo "OK"
