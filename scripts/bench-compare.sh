#!/usr/bin/env bash
# Compares loading and saving with the INI libraries people use (inih with a
# hash map, SimpleIni, GLib's GKeyFile) and with a copy floor, then the edit
# of one value in a large file (`qxini set` against a plain load and save,
# crudini and git config), then `qxconf check` of many hosts with the load of
# their INI file. Installs the peers'
# Debian packages when missing, builds the bench preset and prints the
# tables in Markdown. Not part of the tests. Arguments go to the runner, e.g.
# --runs 11, --no-growth, --no-save, --keep-files. --check-only runs the row of
# qxconf check alone (and needs none of the peers); --edit-only runs the edit
# row alone (and needs crudini and git, but none of the peer libraries).
set -eu
cd "$(dirname "$0")/.."
check_only=0
for arg in "$@"; do [ "$arg" = --check-only ] && check_only=1; done
edit_only=0
for arg in "$@"; do [ "$arg" = --edit-only ] && edit_only=1; done
if [ "$check_only" = 1 ]; then
  bash scripts/install-deps.sh
else
  bash scripts/install-deps.sh --compare
fi

mkdir -p build
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8
cmake --preset bench >build/bench.configure.log 2>&1 || { tail -n 30 build/bench.configure.log; exit 1; }
targets=(qxconf_check_compare)
[ "$check_only" = 1 ] || targets+=(ini_compare)
if [ "$edit_only" = 1 ]; then
  targets=(ini_edit_compare)
elif [ "$check_only" = 0 ]; then
  targets+=(ini_edit_compare)
fi
cmake --build --preset bench -j "$jobs" --target "${targets[@]}" >build/bench.build.log 2>&1 ||
  { tail -n 40 build/bench.build.log; exit 1; }
if [ "$check_only" = 0 ] && [ "$edit_only" = 0 ]; then
  build/bench/bin/ini_compare --bin build/bench/bin --data build/bench/compare-data "$@"
fi
# The edit row: of the arguments it takes --runs and --keep-files.
if [ "$check_only" = 0 ]; then
  edit_args=()
  args=("$@")
  for ((i = 0; i < ${#args[@]}; i++)); do
    case ${args[i]} in
      --runs) [ $((i + 1)) -lt ${#args[@]} ] && edit_args+=(--runs "${args[i + 1]}") ;;
      --keep-files) edit_args+=(--keep-files) ;;
    esac
  done
  build/bench/bin/ini_edit_compare --bin build/bench/bin --data build/bench/compare-data/edit "${edit_args[@]}"
  [ "$edit_only" = 1 ] && exit 0
fi
# The row of qxconf check: of the arguments it takes --runs only.
check_args=()
while [ $# -gt 0 ]; do
  if [ "$1" = --runs ] && [ $# -gt 1 ]; then check_args=(--runs "$2"); shift; fi
  shift
done
exec build/bench/bin/qxconf_check_compare --bin build/bench/bin --data build/bench/compare-data/check "${check_args[@]}"
