#!/usr/bin/env bash
# Checks that every C and C++ file in the tree is laid out as the .clang-format
# files say (the one at the top, and the ones of the folders whose functions
# open their brace on the next line). With --fix formats the files instead.
# Lists the files that differ and exits 1 when there is any.
set -eu
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format not installed (apt-get install clang-format)" >&2; exit 1; }

mapfile -t files < <(git ls-files -- '*.c' '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
differ=()
for f in "${files[@]}"; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || differ+=("$f")
done
if [ "${#differ[@]}" -gt 0 ]; then
  echo "not formatted as .clang-format says (bash scripts/check-format.sh --fix):"
  printf '  %s\n' "${differ[@]}"
  exit 1
fi
echo "formatting: ${#files[@]} files as .clang-format says"
