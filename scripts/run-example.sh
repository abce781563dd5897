#!/usr/bin/env bash
# Builds the command and the module, then runs `qxconf check` on a copy of the
# shipped example in the build tree, so no tracked file is ever changed. The
# check itself writes nothing: it says what a server start would write into
# site.ini; `bash scripts/run-example.sh --write` writes it into the copy.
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
