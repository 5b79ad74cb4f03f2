#!/usr/bin/env bash
# The built programs look for their libraries only where the system keeps them or in named
# folders: no empty entry and no relative one in their RPATH or RUNPATH, since the loader
# takes either as the current folder, and a file there named like a library would be loaded.
# Exit 77 (skip) without readelf.
#   RunPathTest.sh PROGRAM...
set -euo pipefail
if ! command -v readelf >/dev/null; then
  echo "SKIP: readelf no está instalado" >&2
  exit 77
fi
status=0
for program in "$@"; do
  paths=$(readelf -d "$program" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]$/\2/p')
  [[ -z $paths ]] && continue
  while IFS= read -r path; do
    # Split on ':' keeping empty entries, including a leading or trailing one.
    IFS=: read -r -a entries <<<"$path:"
    for entry in "${entries[@]}"; do
      if [[ $entry != /* && $entry != '$ORIGIN'* && $entry != '${ORIGIN}'* ]]; then
        echo "FALLO: $program busca bibliotecas en la carpeta actual: [$path]" >&2
        status=1
        break
      fi
    done
  done <<<"$paths"
done
exit $status
