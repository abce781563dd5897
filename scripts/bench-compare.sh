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
# One pass over the arguments: the rows to run, and what each takes of them
# (the load tables all but the row choice, the edit row --runs and
# --keep-files, the check row --runs and --keep-files).
mode=all
load_args=()
edit_args=()
check_args=()
while [ $# -gt 0 ]; do
  case $1 in
    --check-only) mode=check ;;
    --edit-only) mode=edit ;;
    --runs)
      load_args+=("$1")
      if [ $# -gt 1 ]; then
        load_args+=("$2")
        edit_args+=(--runs "$2")
        check_args+=(--runs "$2")
        shift
      fi
      ;;
    --keep-files)
      load_args+=("$1")
      edit_args+=("$1")
      check_args+=("$1")
      ;;
    *) load_args+=("$1") ;;
  esac
  shift
done
case $mode in
  check) deps=() targets=(qxconf_check_compare) ;;
  edit) deps=(--editors) targets=(ini_edit_compare) ;;
  all) deps=(--compare) targets=(ini_compare ini_edit_compare qxconf_check_compare) ;;
esac
bash scripts/install-deps.sh "${deps[@]}"

mkdir -p build
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8
cmake --preset bench >build/bench.configure.log 2>&1 || { tail -n 30 build/bench.configure.log; exit 1; }
cmake --build --preset bench -j "$jobs" --target "${targets[@]}" >build/bench.build.log 2>&1 ||
  { tail -n 40 build/bench.build.log; exit 1; }
if [ "$mode" = all ]; then
  build/bench/bin/ini_compare --bin build/bench/bin --data build/bench/compare-data "${load_args[@]}"
fi
if [ "$mode" != check ]; then
  build/bench/bin/ini_edit_compare --bin build/bench/bin --data build/bench/compare-data/edit "${edit_args[@]}"
fi
if [ "$mode" != edit ]; then
  build/bench/bin/qxconf_check_compare --bin build/bench/bin --data build/bench/compare-data/check "${check_args[@]}"
fi
