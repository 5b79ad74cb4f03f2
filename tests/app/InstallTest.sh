#!/usr/bin/env bash
# `cmake --install` into a temporary prefix, made read-only: the files a desktop needs are
# where it looks, and the installed commands keep the user's files in the per-user data
# folder, where the first start shows the example project and a request and a batch make
# their cards.
#   InstallTest.sh BUILD_DIR APP_ID PNG_ICONS(ON|OFF) MAN_PAGES(ON|OFF)
set -euo pipefail
build=$1 app_id=$2 png_icons=$3 man_pages=$4

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() { echo "FALLO: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install"

share="$prefix/share"
for file in bin/zavazo bin/zavazo-batch \
  "share/applications/$app_id.desktop" "share/metainfo/$app_id.metainfo.xml" \
  share/mime/packages/zavazo.xml "share/icons/hicolor/scalable/apps/$app_id.svg" \
  share/zavazo/AyudaKVQSLs.pdf; do
  [[ -f "$prefix/$file" ]] || fail "falta $file"
done
[[ -d "$share/zavazo" ]] || fail "falta share/zavazo"
if [[ $png_icons == ON ]]; then
  for size in 16 48 256; do
    png="$share/icons/hicolor/${size}x${size}/apps/$app_id.png"
    [[ -f "$png" ]] || fail "falta el icono de $size"
    # The PNG header holds width and height as big-endian numbers at bytes 16 and 20.
    [[ $(od -An -tu1 -j16 -N8 "$png" | awk '{ print $3 * 256 + $4, $7 * 256 + $8 }') \
      == "$size $size" ]] || fail "el icono de $size no mide ${size}x${size}"
  done
fi

# The manual pages, gzipped, keep the help's Spanish, accents included.
if [[ $man_pages == ON ]]; then
  gzip -dc "$share/man/man1/zavazo-batch.1.gz" | grep -q 'núcleos de la máquina' \
    || fail "la página de manual de zavazo-batch no tiene la ayuda"
fi
# The window program's page is written by hand and installed whatever the build has.
gzip -dc "$share/man/man1/zavazo.1.gz" | grep -q 'DEZEV' || fail "falta la página de manual de zavazo"
if command -v man >/dev/null; then
  MANWIDTH=80 man -l "$share/man/man1/zavazo.1.gz" 2>&1 >/dev/null | grep . \
    && fail "la página de manual de zavazo tiene errores"
fi

# The project type: shared-mime-info takes the file and gives "*.qsl" the type.
if command -v update-mime-database >/dev/null; then
  XDG_DATA_DIRS="$share" update-mime-database "$share/mime" || fail "update-mime-database"
  grep -q 'application/x-zavazo-project:\*\.qsl' "$share/mime/globs2" \
    || fail "el tipo de proyecto no tiene el patrón *.qsl"
fi

# Nobody writes beside the installed commands, not even root (who may: the rule is the
# layout, not the permission).
chmod -R a-w "$prefix"
touch "$work/installed"
export HOME="$work/home"
unset XDG_DATA_HOME ZAVAZO_HOME
export QT_QPA_PLATFORM=offscreen
user="$HOME/.local/share/zavazo"

# The first start of the window makes the folders and the example, and shows its card.
ZAVAZO_BENCH_FIRST_PAINT=1 ZAVAZO_DEBUG_GEOMETRY="$work/geometry.txt" "$prefix/bin/zavazo" \
  >/dev/null 2>"$work/window.err" || fail "la ventana no se abrió: $(cat "$work/window.err")"
[[ -f "$user/MisQSLs/EJEMPLO.QSL" && -f "$user/Fondos/EJEMPLO.jpg" ]] || fail "sin ejemplo"
grep -q '^text:Call 600 300 ' "$work/geometry.txt" || fail "la ventana no muestra el ejemplo"
folder=$("$prefix/bin/zavazo-batch" --demo) || fail "zavazo-batch --demo"
[[ $folder == "$user" ]] || fail "carpeta del programa: $folder, no $user"
"$prefix/bin/zavazo-batch" --help | grep -q -- --project || fail "zavazo-batch --help"

card=$(DISPLAY= WAYLAND_DISPLAY= "$prefix/bin/zavazo" \
  'DEZEV$de=N0CALL$para=EA1XYZ/P$fecha=05/03/2024$hora=09:07$modo=SSB$banda=20m$reporte=59') \
  || fail "el pedido no hizo la QSL"
[[ $card == "$user/Salida/EA1XYZ_P_05032024.jpg" && -s $card ]] || fail "QSL en $card"

printf '%s\n' '<ADIF_VER:5>3.1.0 <EOH>' \
  '<CALL:6>EA2ABC <QSO_DATE:8>20240305 <TIME_ON:4>0907 <BAND:3>20m <MODE:3>SSB <RST_SENT:2>59 <EOR>' \
  >"$work/log.adi"
"$prefix/bin/zavazo-batch" --project EJEMPLO.QSL --adif "$work/log.adi" --yes >/dev/null 2>&1 \
  || fail "zavazo-batch con el log"
[[ -s "$user/Salida/EA2ABC_20240305.jpg" ]] || fail "el lote no escribió EA2ABC_20240305.jpg"
[[ -z $(find "$prefix" -newer "$work/installed" -print -quit) ]] || fail "se escribió en $prefix"
echo "instalación correcta"
