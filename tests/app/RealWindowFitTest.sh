#!/usr/bin/env bash
# A phone photo (4032 x 3024, too square for a card) chosen with "Elegir Imagen" in the real
# program on a real X server: the aspect warning's "Ajustar" opens the fit window, a real
# mouse drag takes the frame to the top of the photo and "Ajustar" there makes the fitted
# copy in "Fondos", which the design then uses. The photo is a gradient from red (top) to
# blue (bottom), so the copy's first row tells where the frame was left.
# usage: RealWindowFitTest.sh ZAVAZO_EXE
# With ZAVAZO_FIT_SHOT=<prefix> set, screenshots of the warning and of the fit window after
# the drag are left in <prefix>-aviso.png and <prefix>-marco.png, to look at.
# Exit status 77 (skipped) when xvfb-run, xdotool, python3 or ImageMagick is missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/RealWindowSupport.sh"

if [[ "${1:-}" != --inside ]]; then
  real_window_start_xvfb "$0" convert identify -- "$1"
fi
work=$2 exe=$3

mkdir -p "$work/fotos" "$ZAVAZO_HOME"
photo="$work/fotos/telefono.jpg"
convert -size 4032x3024 gradient:red-blue "$photo"
original=$(md5sum <"$photo")
fitted="$ZAVAZO_HOME/Fondos/telefono_ajustada.jpg"

start_program "$exe" "$work/geometry.txt" "$work/dump.QSL"
click Command8
wait_shown fileNameEdit "no se abrió el diálogo de la imagen"
type_into fileNameEdit "$photo"
xdotool key Return
wait_shown Form7 "no apareció el aviso de relación ancho/alto"
wait_shown ajustar "el aviso no ofrece Ajustar"
shot() { [[ -z "${ZAVAZO_FIT_SHOT:-}" ]] || { sleep 0.3; import -window root "$ZAVAZO_FIT_SHOT-$1.png"; }; }
shot aviso
click ajustar
wait_shown vista "no se abrió la ventana para ajustar"
sleep 0.3

# Press in the middle of the frame and drag upwards, past the photo's top edge.
read -r vx vy vw vh < <(place vista)
startx=$((vx + vw / 2)) starty=$((vy + vh / 2))
pointer_to "$startx" "$starty"
sleep 0.2
xdotool mousedown 1
for step in 1 2 3 4 5; do
  xdotool mousemove --sync "$startx" $((starty - step * 30))
  sleep 0.1
done
xdotool mouseup 1
sleep 0.3
shot marco
click ajustar
wait_for 10 gone vista || fail "la ventana para ajustar no se cerró"
wait_for 10 test -f "$fitted" || fail "no se escribió $fitted"
wait_for 10 has_width Picture1 || fail "la tarjeta no muestra la imagen ajustada"
quit_program no

[[ "$(identify -format '%wx%h' "$fitted")" == 2000x1286 ]] \
  || fail "la copia ajustada mide $(identify -format '%wx%h' "$fitted")"
[[ "$(project_value "$work/dump.QSL" Imagen)" == "$fitted" ]] \
  || fail "el diseño no usa la copia ajustada: $(project_value "$work/dump.QSL" Imagen)"
[[ "$(md5sum <"$photo")" == "$original" ]] || fail "la foto elegida cambió"
# The first row of the copy is the photo's first: pure red. The frame left in the middle
# would start 216 rows down, already a little blue.
blue=$(convert "$fitted" -crop 2000x1+0+0 -resize 1x1 -format '%[fx:int(255*b)]' info:)
((blue < 8)) || fail "el marco no se movió con el ratón (azul $blue en la primera fila)"
echo "OK"
