#!/usr/bin/env bash
# The real program on a real X server: a text dragged with the mouse from its box onto the
# card lands where it was dropped, and quitting through the close box, answered Yes, keeps
# the design. Starts `zavazo` under Xvfb on the demo project, drives the pointer and the
# keyboard with xdotool, and reads the design the program writes on a confirmed quit
# (ZAVAZO_DEBUG_DUMP) and the controls' places it writes once painted (ZAVAZO_DEBUG_GEOMETRY).
# usage: RealWindowTest.sh ZAVAZO_EXE ZAVAZO_BATCH_EXE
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
dump="$work/dump.QSL"
export ZAVAZO_OPEN_PROJECT="$ZAVAZO_HOME/MisQSLs/EJEMPLO.QSL"
start_program "$exe" "$work/geometry.txt" "$dump"

read -r bx by bw bh < <(place Text1_1) || true
read -r cx cy _ < <(place Picture1) || true
read -r vx vy vw vh < <(place ScrollableContainer) || true
read -r _ _ tw th < <(place text:Nombres) || true
[[ -n "${bx:-}" && -n "${cx:-}" && -n "${vx:-}" && -n "${tw:-}" ]] \
  || fail "faltan controles en $geometry"

# Press on the Nombres box, move over the card in steps, drop at a point of the visible card.
startx=$((bx + bw / 2)) starty=$((by + bh / 2))
dropx=$((vx + vw * 3 / 4)) dropy=$((vy + vh * 3 / 5))
pointer_to "$startx" "$starty"
sleep 0.2
xdotool mousedown 1
for step in 1 2 3 4 5 6; do
  pointer_to $((startx + (dropx - startx) * step / 6)) $((starty + (dropy - starty) * step / 6))
  sleep 0.1
done
sleep 0.2
xdotool mouseup 1
sleep 0.3

# "¿Sale de ZA VAZo?", then "¿Guarda los cambios en EJEMPLO.QSL?" for the moved text: Sí to both.
quit_program yes

[[ -f "$dump" ]] || fail "no se escribió el diseño al salir"
project="$ZAVAZO_HOME/MisQSLs/EJEMPLO.QSL"
# The answer to the save question wrote the project itself, with the same position.
cmp -s <(tr -d '\r' <"$dump" | grep '^Nombres[XY]=') <(tr -d '\r' <"$project" | grep '^Nombres[XY]=') \
  || fail "el proyecto guardado no tiene la posición arrastrada"
[[ -f "$ZAVAZO_HOME/miConfig.ini" ]] || fail "no se escribió miConfig.ini"

# The text is centred on the drop point: its centre, in twips (15 per pixel), lies within
# a few pixels of where the button was released.
check_centred "$dump" Nombres "$tw" "$th" "$cx" "$cy" "$dropx" "$dropy"
x=$(project_value "$dump" NombresX) y=$(project_value "$dump" NombresY)
[[ "$x" != 7500 || "$y" != 3300 ]] || fail "Nombres no se movió"
echo "OK"
