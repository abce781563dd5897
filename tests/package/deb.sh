#!/usr/bin/env bash
# Makes the Debian package with CPack and checks it without installing it: the
# files of the installed tree are in it, its dependencies were found, and the
# command unpacked from it runs. (Installing and removing it with apt-get needs
# root and changes the machine, so that is left to the README's instructions.)
# Usage: deb.sh BUILD_DIR WORK_DIR MODULE_RELDIR
set -eu
build=$1 work=$2 module_reldir=$3
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAILED: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb=$(find "$work" -maxdepth 1 -name '*.deb')
[ -n "$deb" ] || fail "no .deb made"

contents=$(dpkg-deb --contents "$deb")
for file in bin/qxconf bin/qxini include/qxini/ini.h libqxini.a 'libqxini.so.0.[0-9.]*$' 'libqxini.so.0 ->' \
            cmake/qxini/qxiniConfig.cmake cmake/qxini/qxiniTargets.cmake pkgconfig/qxini.pc \
            'qxconf/mod_qxconf.so' 'qxconf/libqxserver.so'; do
  grep -q -- "$file" <<<"$contents" || fail "the package lacks $file"
done
depends=$(dpkg-deb --field "$deb" Depends)
for needed in libc6 libstdc++6; do
  grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

dpkg-deb -x "$deb" "$work/root"
qxconf=$(find "$work/root" -path '*/bin/qxconf')
"$qxconf" --version >/dev/null || fail "the unpacked qxconf does not run"
[ -f "$(dirname "$qxconf")/$module_reldir/mod_qxconf.so" ] || fail "the module is not in bin/$module_reldir"
echo "$(basename "$deb"): ok (Depends: $depends)"
