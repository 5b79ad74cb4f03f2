#!/usr/bin/env bash
# A whole project made with the real program on a real X server, from an empty program
# folder: "Nueva QSL" names it, the picture dialog that follows takes a JPEG from outside
# "Fondos", a call sign typed in lower case comes out in capitals, dragged with the mouse
# onto the card and saved with "Guardar QSL"; quitting then asks nothing about changes.
# A second start opens the project through "Abrir QSL" and finds the call where it was
# dropped. A third start opens the project by itself, as the last one used; with its picture
# gone it says which picture is missing, keeps the design, and quitting leaves the project
# file as it was. Everything goes through the pointer and the keyboard (xdotool).
# usage: RealWindowProjectsTest.sh ZAVAZO_EXE
# Exit status 77 (skipped) when xvfb-run, xdotool, python3 or ImageMagick's convert is missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/RealWindowSupport.sh"

if [[ "${1:-}" != --inside ]]; then
  real_window_start_xvfb "$0" convert -- "$1"
fi
work=$2 exe=$3

mkdir -p "$work/fotos" "$ZAVAZO_HOME"
picture="$work/fotos/fondo.jpg"
convert -size 1600x1000 gradient:skyblue-navy "$picture"
project="$ZAVAZO_HOME/MisQSLs/PRUEBA.qsl"
# The card at full size, so that a pixel on the screen is 15 twips of the design.
printf 'VerQSLEntera=0\r\n' >"$ZAVAZO_HOME/miConfig.ini"

# First start: nothing to open, nothing in the program folder.
start_program "$exe" "$work/geometry1.txt" "$work/dump1.QSL"
choose_menu archivo nueva
wait_shown frmNueva "no se abrió Nueva QSL"
type_into Text1 prueba
xdotool key Return
# The picture dialog follows at once; its file name box takes a whole path.
wait_shown fileNameEdit "no se abrió el diálogo de la imagen"
type_into fileNameEdit "$picture"
xdotool key Return
wait_for 10 gone fileNameEdit || fail "el diálogo de la imagen no se cerró"
wait_for 10 has_width Picture1 || fail "la tarjeta no muestra la imagen"
[[ -f "$project" ]] || fail "no se creó $project"
cmp -s "$picture" "$ZAVAZO_HOME/Fondos/fondo.jpg" || fail "la imagen no se copió a Fondos"

type_into Text1_0 'ea1/xyz'
wait_for 5 has_width text:Call || fail "la señal distintiva no se dibujó"
sleep 0.3

read -r bx by bw bh < <(place Text1_0)
read -r cx cy _ < <(place Picture1)
read -r vx vy vw vh < <(place ScrollableContainer)
read -r _ _ tw th < <(place text:Call)

# Press on the call's box, move over the card in steps, drop at a point of the visible card.
startx=$((bx + bw / 2)) starty=$((by + bh / 2))
dropx=$((vx + vw * 3 / 5)) dropy=$((vy + vh * 2 / 5))
pointer_to "$startx" "$starty"
sleep 0.2
xdotool mousedown 1
for step in 1 2 3 4 5 6; do
  xdotool mousemove --sync $((startx + (dropx - startx) * step / 6)) $((starty + (dropy - starty) * step / 6))
  sleep 0.1
done
sleep 0.2
xdotool mouseup 1
sleep 0.3

choose_menu archivo gqsl
saved_call() { [[ "$(project_value "$project" SuCall)" == EA1/XYZ ]]; }
wait_for 5 saved_call || fail "Guardar QSL no escribió la señal distintiva en mayúsculas"
quit_program fail

[[ "$(project_value "$project" Imagen)" == "$ZAVAZO_HOME/Fondos/fondo.jpg" ]] \
  || fail "el proyecto no usa la imagen de Fondos: $(project_value "$project" Imagen)"
check_centred "$project" Call "$tw" "$th" "$cx" "$cy" "$dropx" "$dropy"
cmp -s <(tr -d '\r' <"$project") <(tr -d '\r' <"$work/dump1.QSL") \
  || fail "el proyecto guardado no es el diseño de la ventana"

# Second start: the project comes from "Abrir QSL", by the keyboard alone: the only project
# comes selected and Return opens it.
start_program "$exe" "$work/geometry2.txt" "$work/dump2.QSL"
choose_menu archivo aq
wait_shown frmAbrir "no se abrió Abrir QSL"
wait_shown File1 "no se ve la lista de proyectos"
xdotool key Return
wait_for 10 gone frmAbrir || fail "Abrir no abrió el proyecto"
wait_for 10 has_width text:Call || fail "el proyecto abierto no muestra la señal distintiva"
quit_program fail

[[ "$(project_value "$work/dump2.QSL" SuCall)" == EA1/XYZ ]] || fail "la QSL abierta no es PRUEBA"
check_centred "$work/dump2.QSL" Call "$tw" "$th" "$cx" "$cy" "$dropx" "$dropy"

# Third start, with the project's picture gone from "Fondos": the window opens on PRUEBA by
# itself and says once which picture is missing; the design is not touched, so the quit asks
# nothing about changes and the file stays as it was, still naming its picture.
mv "$ZAVAZO_HOME/Fondos/fondo.jpg" "$work/fondo-aparte.jpg"
cp "$project" "$work/antes.qsl"
start_program "$exe" "$work/geometry3.txt" "$work/dump3.QSL"
[[ "$(xdotool getwindowname "$window")" == "ZA VAZo PRUEBA.qsl" ]] \
  || fail "no abrió el último proyecto: $(xdotool getwindowname "$window")"
wait_for 10 grep -q "^message Falta la imagen: $ZAVAZO_HOME/Fondos/fondo.jpg " "$geometry" \
  || fail "no dijo qué imagen falta"
answer default
wait_for 5 eval '! any_message' || fail "el aviso de la imagen no se cerró"
wait_for 5 has_width text:Call || fail "la señal distintiva no se dibujó sobre la tarjeta provisoria"
[[ "$(xdotool getwindowname "$window")" == "ZA VAZo PRUEBA.qsl" ]] || fail "el diseño quedó cambiado"
quit_program fail
cmp -s "$project" "$work/antes.qsl" || fail "el proyecto cambió al salir"
[[ "$(project_value "$work/dump3.QSL" SuCall)" == EA1/XYZ ]] || fail "el diseño se perdió"
[[ "$(project_value "$project" Imagen)" == "$ZAVAZO_HOME/Fondos/fondo.jpg" ]] \
  || fail "el proyecto ya no nombra su imagen"
echo "OK"
