#!/usr/bin/env bash
# The manual pages as built: Spanish headings and none in English, no warning from man, and
# the usage lines of a command's --help one per line under SINOPSIS. Exit 77 (skip) without
# man.
#   ManPagesTest.sh MAN_DIR BATCH_EXE
set -euo pipefail
man_dir=$1 batch=$2
if ! command -v man >/dev/null; then
  echo "SKIP: man no está instalado" >&2
  exit 77
fi
fail() { echo "FALLO: $*" >&2; exit 1; }

render() { MANWIDTH=100 man -l "$1" 2>"$man_dir/.warnings"; }
for page in zavazo zavazo-batch zavazo-live; do
  file="$man_dir/$page.1.gz"
  [[ -s $file ]] || fail "falta $file"
  text=$(render "$file")
  [[ ! -s "$man_dir/.warnings" ]] || fail "$page: $(cat "$man_dir/.warnings")"
  headings=$(grep -E '^[[:upper:]ÁÉÍÓÚÑ][[:upper:]ÁÉÍÓÚÑ ]+$' <<<"$text" || true)
  wanted=(NOMBRE SINOPSIS DESCRIPCIÓN "VÉASE TAMBIÉN")
  [[ $page == zavazo ]] || wanted+=(OPCIONES)
  for heading in "${wanted[@]}"; do
    grep -qxF "$heading" <<<"$headings" || fail "$page no tiene el apartado $heading: $headings"
  done
  english=$(grep -xE 'NAME|SYNOPSIS|DESCRIPTION|OPTIONS|SEE ALSO|AUTHOR|REPORTING BUGS|COPYRIGHT' \
    <<<"$headings" || true)
  [[ -z $english ]] || fail "$page tiene apartados en inglés: $english"
done

# Each line of "Uso:" in the help is a line of its own in the page.
text=$(render "$man_dir/zavazo-batch.1.gz")
synopsis=$(awk '/^SINOPSIS$/ { on = 1; next } /^[^ ]/ { on = 0 } on && NF { sub(/^ +/, ""); print }' \
  <<<"$text")
usage=$(QT_QPA_PLATFORM=offscreen "$batch" --help \
  | awk 'NR == 1 { next } !NF { exit } { sub(/^ +/, ""); print }')
[[ -n $usage ]] || fail "zavazo-batch --help no empieza por Uso:"
[[ $synopsis == "$usage" ]] || fail "SINOPSIS no es la de --help:
$synopsis
---
$usage"
echo "páginas de manual correctas"
