#!/usr/bin/env bash
# The real program on a real X server: a text dragged with the mouse from its box onto the
# card lands where it was dropped, and quitting through the close box, answered Yes, keeps
# the design. Starts `zavazo` under Xvfb on the demo project, drives the pointer and the
# keyboard with xdotool, and reads the design the program writes on a confirmed quit
# (ZAVAZO_DEBUG_DUMP) and the controls' places it writes once painted (ZAVAZO_DEBUG_GEOMETRY).
# usage: RealWindowTest.sh ZAVAZO_EXE ZAVAZO_BATCH_EXE
# Exit status 77 (skipped) when xvfb-run, xdotool or python3 is missing.
set -euo pipefail

if [[ "${1:-}" != --inside ]]; then
  exe=$1 batch=$2
  for tool in xvfb-run xauth xdotool python3; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool no está instalado" >&2
      exit 77
    fi
  done
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export ZAVAZO_HOME="$work/home"
  "$batch" --demo >/dev/null
  # The card at full size, so that a pixel on the screen is 15 twips of the design.
  printf 'VerQSLEntera=0\r\n' >"$ZAVAZO_HOME/miConfig.ini"
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY
  status=0
  # -a alone starts looking at :99, where other runs of xvfb-run on the machine race for
  # the same number; a random start keeps them apart.
  timeout 40 xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" \
    bash "$0" --inside "$exe" "$work" || status=$?
  exit "$status"
fi

exe=$2 work=$3
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
geometry="$work/geometry.txt" dump="$work/dump.QSL"
export ZAVAZO_OPEN_PROJECT="$ZAVAZO_HOME/MisQSLs/EJEMPLO.QSL"
export ZAVAZO_DEBUG_GEOMETRY="$geometry" ZAVAZO_DEBUG_DUMP="$dump"

fail() { echo "FALLO: $*" >&2; kill "$pid" 2>/dev/null || true; exit 1; }

"$exe" >"$work/out.txt" 2>&1 &
pid=$!

wait_for() { # wait_for SECONDS COMMAND...: polls every 0.1 s
  local tries=$(($1 * 10)); shift
  for ((i = 0; i < tries; i++)); do "$@" && return 0; sleep 0.1; done
  return 1
}
wait_for 15 test -s "$geometry" || fail "la ventana no se pintó: $(cat "$work/out.txt")"
window=$(xdotool search --sync --onlyvisible --name '^ZA VAZo' | head -n 1)
[[ -n "$window" ]] || fail "no se encuentra la ventana"

read -r bx by bw bh < <(awk '$1 == "Text1_1" { print $2, $3, $4, $5 }' "$geometry")
read -r cx cy < <(awk '$1 == "Picture1" { print $2, $3 }' "$geometry")
read -r vx vy vw vh < <(awk '$1 == "ScrollableContainer" { print $2, $3, $4, $5 }' "$geometry")
read -r tw th < <(awk '$1 == "text:Nombres" { print $4, $5 }' "$geometry")
[[ -n "$bx" && -n "$cx" && -n "$vx" && -n "$tw" ]] || fail "faltan controles en $geometry"

# Press on the Nombres box, move over the card in steps, drop at a point of the visible card.
startx=$((bx + bw / 2)) starty=$((by + bh / 2))
dropx=$((vx + vw * 3 / 4)) dropy=$((vy + vh * 3 / 5))
xdotool mousemove --sync "$startx" "$starty"
sleep 0.2
xdotool mousedown 1
for step in 1 2 3 4 5 6; do
  xdotool mousemove --sync $((startx + (dropx - startx) * step / 6)) $((starty + (dropy - starty) * step / 6))
  sleep 0.1
done
sleep 0.2
xdotool mouseup 1
sleep 0.3

# The close box, as a window manager sends it; the question's Yes is "Sí" in Spanish and
# "Yes" when Qt's catalogue is missing. Enter would press No, the default.
python3 "$here/close_window.py" "$window"
wait_for 5 bash -c "[[ \$(xdotool search --onlyvisible --name '^ZA VAZo' | wc -l) -gt 1 ]]" \
  || fail "no apareció la pregunta de salida"
# "Sale de ZA VAZo?", then "Guarda los cambios en EJEMPLO.QSL?" for the moved text: Sí to both.
for answer in 1 2; do
  question=$(xdotool search --onlyvisible --name '^ZA VAZo' | grep -vx "$window" | head -n 1)
  [[ -n "$question" ]] || break
  xdotool windowfocus --sync "$question" 2>/dev/null || true
  xdotool key --clearmodifiers s
  sleep 0.2
  kill -0 "$pid" 2>/dev/null && xdotool search --onlyvisible --name '^ZA VAZo' | grep -qx "$question" \
    && xdotool key --clearmodifiers y
  sleep 0.5
  kill -0 "$pid" 2>/dev/null || break
done
wait_for 10 bash -c "! kill -0 $pid 2>/dev/null" || fail "el programa no terminó tras responder Sí"
wait "$pid" || fail "el programa terminó con error: $(cat "$work/out.txt")"

[[ -f "$dump" ]] || fail "no se escribió el diseño al salir"
# The answer to the save question wrote the project itself, with the same position.
cmp -s <(tr -d '\r' <"$dump" | grep '^Nombres[XY]=') \
  <(tr -d '\r' <"$ZAVAZO_HOME/MisQSLs/EJEMPLO.QSL" | grep '^Nombres[XY]=') \
  || fail "el proyecto guardado no tiene la posición arrastrada"
[[ -f "$ZAVAZO_HOME/miConfig.ini" ]] || fail "no se escribió miConfig.ini"
value() { tr -d '\r' <"$dump" | awk -F= -v key="$1" '$1 == key { print $2; exit }'; }
x=$(value NombresX) y=$(value NombresY)
[[ -n "$x" && -n "$y" ]] || fail "el diseño guardado no tiene NombresX/NombresY"

# The text is centred on the drop point: its centre, in twips (15 per pixel), lies within
# a few pixels of where the button was released.
awk -v x="$x" -v y="$y" -v tw="$tw" -v th="$th" -v dx=$(((dropx - cx) * 15)) -v dy=$(((dropy - cy) * 15)) '
  function abs(v) { return v < 0 ? -v : v }
  BEGIN {
    ex = x + tw / 2 - dx; ey = y + th / 2 - dy
    printf "Nombres en %s,%s; centro a %d,%d twips del punto soltado\n", x, y, ex, ey
    exit (abs(ex) <= 150 && abs(ey) <= 150) ? 0 : 1
  }' || fail "Nombres no quedó donde se soltó"
[[ "$x" != 7500 || "$y" != 3300 ]] || fail "Nombres no se movió"
echo "OK"
