#!/usr/bin/env bash
# Applies the committed .clang-format to every C++ file; with --check, only lists the files
# that differ and fails when there is one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find src tests bench -name '*.cpp' -o -name '*.h')
if [ "${1:-}" = "--check" ]; then
  differ=()
  for f in "${files[@]}"; do
    clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || differ+=("$f")
  done
  if [ ${#differ[@]} -gt 0 ]; then
    echo "Formato distinto de .clang-format (scripts/format.sh lo corrige):" >&2
    printf '  %s\n' "${differ[@]}" >&2
    exit 1
  fi
  exit 0
fi
clang-format -i "${files[@]}"
