#!/usr/bin/env bash
# The Debian package made from this build: what it holds and depends on, and its commands run
# from a root unpacked with dpkg -x, where a first request finds the example project and
# writes its card. The commands carry no library search path of their own (Debian's packages
# in /usr/bin find their libraries where the system keeps them). Depends names the packages of
# the libraries the commands link and, besides, only what they load at run time; lintian
# finds no error. Exit 77 (skip) without cpack, dpkg-deb or readelf; without lintian the
# rest is still checked.
#   PackageTest.sh BUILD_DIR
set -euo pipefail
build=$1
for tool in cpack dpkg-deb readelf; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool no está instalado" >&2
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FALLO: $*" >&2; exit 1; }

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >/dev/null) \
  || fail "cpack"
deb=$(ls "$work"/out/zavazo_*.deb)
contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for file in ./usr/bin/zavazo ./usr/bin/zavazo-batch ./usr/share/zavazo/AyudaKVQSLs.pdf \
  ./usr/share/applications/io.github.zavazo.ZaVazo.desktop ./usr/share/mime/packages/zavazo.xml \
  ./usr/share/doc/zavazo/copyright ./usr/share/doc/zavazo/changelog.Debian.gz \
  ./usr/share/man/man1/zavazo.1.gz ./usr/share/man/man1/zavazo-batch.1.gz; do
  grep -qxF "$file" <<<"$contents" || fail "el paquete no tiene $file"
done
! grep -q '/man/.*\.[1-9]$' <<<"$contents" || fail "páginas de manual sin comprimir"
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libturbojpeg0 libjpeg62-turbo fonts-wine fonts-open-sans; do
  [[ $depends == *"$package"* ]] || fail "Depends no nombra $package: $depends"
done
! grep -q 'libQt6\|libturbojpeg' <<<"$contents" || fail "el paquete lleva bibliotecas"

dpkg-deb -x "$deb" "$work/root"
# The packages of the libraries the commands link, and what they load at run time.
linked=$(for program in "$work"/root/usr/bin/*; do
  readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
done | sort -u | while read -r library; do
  path=$(ldconfig -p | awk -v l="$library" '$1 == l { print $NF; exit }')
  [[ -n $path ]] || continue
  # dpkg knows a file by the path its package gave, with /usr or without (merged /usr).
  real=$(readlink -f "$path")
  for candidate in "$path" "$real" "/usr${path#/usr}" "${path#/usr}" "/usr${real#/usr}" "${real#/usr}"; do
    dpkg -S "$candidate" 2>/dev/null | cut -d: -f1 && break
  done
done | sort -u)
runtime="qt6-qpa-plugins libqt6sql6-sqlite fonts-wine fonts-open-sans fonts-dejavu-core"
for package in $(sed 's/([^)]*)//g; s/|/,/g; s/,/ /g' <<<"$depends"); do
  grep -qxF "$package" <<<"$linked" || [[ " $runtime " == *" $package "* ]] \
    || fail "Depends nombra $package, que los programas no enlazan"
done

if command -v lintian >/dev/null; then
  report=$(lintian --no-cfg --display-level '>=warning' "$deb" 2>&1 || true)
  ! grep -q '^E:' <<<"$report" || fail "lintian:
$report"
  [[ -z $report ]] || echo "$report"
fi

for program in "$work"/root/usr/bin/*; do
  search=$(readelf -d "$program" | grep '(RPATH)\|(RUNPATH)' || true)
  [[ -z $search ]] || fail "$(basename "$program") lleva su propia ruta de bibliotecas: $search"
done
export HOME="$work/home" QT_QPA_PLATFORM=offscreen
unset XDG_DATA_HOME ZAVAZO_HOME
"$work/root/usr/bin/zavazo-batch" --help | grep -q 'núcleos' || fail "zavazo-batch --help"
card=$(DISPLAY= WAYLAND_DISPLAY= "$work/root/usr/bin/zavazo" \
  'DEZEV$de=N0CALL$para=EA1XYZ$fecha=05/03/2024$hora=09:07$modo=SSB$banda=20m$reporte=59') \
  || fail "el pedido no hizo la QSL"
[[ $card == "$HOME/.local/share/zavazo/Salida/EA1XYZ_05032024.jpg" && -s $card ]] \
  || fail "QSL en $card"
echo "paquete correcto: $(basename "$deb")"
