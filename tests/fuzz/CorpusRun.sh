#!/usr/bin/env bash
# Runs a fuzz target over a folder of real logs, given after the target's own arguments.
# Without the folder the run is skipped (exit 77), never passed; on CI (CI set, and not to
# "false" or "0") it fails, since a missing corpus would otherwise go unnoticed there.
#   CorpusRun.sh FOLDER TARGET [ARGUMENTS...]
set -euo pipefail
folder=$1
shift
if [[ ! -d $folder ]]; then
  ci=${CI:-}
  ci=${ci,,}
  if [[ -n $ci && $ci != false && $ci != 0 ]]; then
    echo "FALLO: CI está definida y falta el corpus de logs $folder" >&2
    exit 1
  fi
  echo "SKIP: no hay corpus de logs en $folder" >&2
  exit 77
fi
exec "$@" "$folder"
