#!/usr/bin/env bash
# The menu entry and the software-centre description pass their validators; exit 77 (skip)
# when the validator is not installed.
#   ValidateDesktopFiles.sh desktop|appstream FILE
set -euo pipefail
case $1 in
  desktop) tool=desktop-file-validate args=() ;;
  appstream) tool=appstreamcli args=(validate --no-net) ;;
  *) echo "uso: $0 desktop|appstream ARCHIVO" >&2; exit 2 ;;
esac
if ! command -v "$tool" >/dev/null; then
  echo "SKIP: $tool no está instalado" >&2
  exit 77
fi
"$tool" "${args[@]}" "$2"
