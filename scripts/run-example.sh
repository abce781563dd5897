#!/usr/bin/env bash
# Builds the command and the module, then runs `qxconf check` on a copy of the
# shipped example in the build tree, so no tracked file is ever changed.
set -eu
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
mkdir -p build
cmake --preset default >build/example.log 2>&1 || { cat build/example.log; exit 2; }
cmake --build --preset default -j "$(nproc 2>/dev/null || echo 2)" --target qxconf mod_qxconf \
  >>build/example.log 2>&1 || { tail -n 40 build/example.log; exit 2; }
rm -f build/example.log

work=build/default/example
rm -rf "$work"
cp -r examples "$work"
exec build/default/bin/qxconf check "$@" "$work/qxconf.conf"
