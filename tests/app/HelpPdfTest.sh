#!/usr/bin/env bash
# The help document built from the guide: a PDF with pages whose text holds every heading
# of the guide, and each command example of the guide whole on one line. Exit 77 (skip) without pdftotext and pdfinfo (poppler-utils).
#   HelpPdfTest.sh PDF GUIDE.md
set -euo pipefail
pdf=$1 guide=$2
for tool in pdftotext pdfinfo; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool no está instalado" >&2
    exit 77
  fi
done
pages=$(pdfinfo "$pdf" | awk '/^Pages:/ { print $2 }')
[[ ${pages:-0} -ge 2 ]] || { echo "FALLO: $pdf tiene ${pages:-0} páginas" >&2; exit 1; }
text=$(pdftotext -enc UTF-8 "$pdf" - | tr -s ' \n' ' ')
status=0
while IFS= read -r heading; do
  if [[ $text != *"$heading"* ]]; then
    echo "FALLO: falta el título \"$heading\"" >&2
    status=1
  fi
done < <(sed -n 's/^#\{1,2\} //p' "$guide")
lines=$(pdftotext -enc UTF-8 "$pdf" - | sed 's/^ *//; s/ *$//')
while IFS= read -r example; do
  if ! grep -qxF -- "$example" <<<"$lines"; then
    echo "FALLO: el ejemplo no está entero en una línea: $example" >&2
    status=1
  fi
done < <(sed -n 's/^    \(.*[^ ]\) *$/\1/p' "$guide")
exit "$status"
