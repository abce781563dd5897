#!/usr/bin/env bash
# Compares loading and saving with the INI libraries people use (inih with a
# hash map, SimpleIni, GLib's GKeyFile) and with a copy floor. Installs the
# peers' Debian packages when missing, builds the bench preset and prints the
# tables in Markdown. Not part of the tests. Arguments go to the runner, e.g.
# --runs 11, --no-growth, --no-save, --keep-files.
set -eu
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --compare

mkdir -p build
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8
cmake --preset bench >build/bench.configure.log 2>&1 || { tail -n 30 build/bench.configure.log; exit 1; }
cmake --build --preset bench -j "$jobs" --target ini_compare >build/bench.build.log 2>&1 ||
  { tail -n 40 build/bench.build.log; exit 1; }
exec build/bench/bin/ini_compare --bin build/bench/bin --data build/bench/compare-data "$@"
