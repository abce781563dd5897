#!/usr/bin/env bash
# Makes the Debian packages with CPack as the README says and checks them as a
# distribution would: lintian (an error or an unexplained warning fails), what
# each package holds and must not hold, its control files, stripped binaries,
# manual pages that carry every option of the commands' --help. Then installs
# them with dpkg into a scratch root (apt-get would change this machine), runs
# the installed commands and builds a C program against the installed library,
# and removes them: nothing may stay behind, not even an "rc" entry.
# Usage: deb.sh BUILD_DIR WORK_DIR MODULE_RELDIR SOURCE_DIR C_COMPILER
set -eu
build=$1 work=$2 module_reldir=$3 source=$4 cc=$5
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAILED: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
! grep -i 'warning' "$work/cpack.log" || fail "cpack warned (see above)"
version=$(sed -n '1s/^qxconf (\([^)]*\)).*/\1/p' "$source/packaging/debian/changelog")
arch=$(dpkg --print-architecture)
declare -A deb
for package in libqxini0 libqxini-dev qxconf; do
  deb[$package]=$work/${package}_${version}_${arch}.deb
  [ -f "${deb[$package]}" ] || fail "no ${deb[$package]##*/}: $(ls "$work")"
done
[ "$(find "$work" -maxdepth 1 -name '*.deb' | wc -l)" = 3 ] || fail "other packages than the three: $(ls "$work")"

# lintian: errors and warnings fail; the overrides shipped say why a warning does not apply.
lintian --fail-on error,warning --pedantic "${deb[@]}" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log"; fail "lintian"; }
echo "lintian: no error, no warning that is not overridden"

# What each package holds (regular expressions on the listed paths), and what it must not.
contents() { dpkg-deb --contents "$1" | awk '{ print $6 ($7 ? " " $7 " " $8 : "") }' | sed 's|^\./|/|'; }
holds() { # package, patterns...
  local package=$1 list
  shift
  list=$(contents "${deb[$package]}")
  for pattern in "$@" "^/usr/share/doc/$package/copyright$" "^/usr/share/doc/$package/changelog.gz$"; do
    grep -qE -- "$pattern" <<<"$list" || fail "$package lacks $pattern: $list"
  done
}
lacks() { # package, patterns...
  local package=$1 list
  shift
  list=$(contents "${deb[$package]}")
  for pattern in "$@"; do
    ! grep -qE -- "$pattern" <<<"$list" || fail "$package holds $pattern: $(grep -E -- "$pattern" <<<"$list")"
  done
}
holds libqxini0 '^/usr/lib/libqxini\.so\.0\.[0-9.]+$' '^/usr/lib/libqxini\.so\.0 -> libqxini\.so\.0\.[0-9.]+$'
lacks libqxini0 '\.a$' '\.h$' 'libqxini\.so( |$)' 'pkgconfig' 'cmake' 'bin/'
holds libqxini-dev '^/usr/include/qxini/ini\.h$' '^/usr/lib/libqxini\.a$' '^/usr/lib/libqxini\.so -> libqxini\.so\.0$' \
  '^/usr/lib/cmake/qxini/qxiniConfig\.cmake$' '^/usr/lib/cmake/qxini/qxiniTargets\.cmake$' '^/usr/lib/pkgconfig/qxini\.pc$'
lacks libqxini-dev '^/usr/lib/libqxini\.so\.0' 'bin/'
holds qxconf '^/usr/bin/qxconf$' '^/usr/bin/qxini$' "^/usr/lib/qxconf/mod_qxconf\\.so$" '^/usr/lib/qxconf/libqxserver\.so$' \
  '^/usr/share/man/man1/qxconf\.1\.gz$' '^/usr/share/man/man1/qxini\.1\.gz$'
lacks qxconf 'libqxini' 'include/'
for package in "${!deb[@]}"; do
  lacks "$package" '^/usr/local' '^/usr/lib/debug'
done

# Control files: the library's shlibs, symbols and trigger; no maintainer
# scripts anywhere; the dependencies.
dpkg-deb --control "${deb[libqxini0]}" "$work/control-libqxini0"
dpkg-deb --control "${deb[qxconf]}" "$work/control-qxconf"
dpkg-deb --control "${deb[libqxini-dev]}" "$work/control-libqxini-dev"
[ "$(cat "$work/control-libqxini0/shlibs")" = "libqxini 0 libqxini0 (>= $version)" ] ||
  fail "shlibs: $(cat "$work/control-libqxini0/shlibs")"
[ "$(cat "$work/control-libqxini0/triggers")" = "activate-noawait ldconfig" ] ||
  fail "triggers: $(cat "$work/control-libqxini0/triggers")"
[ "$(head -n 1 "$work/control-libqxini0/symbols")" = "libqxini.so.0 libqxini0 #MINVER#" ] ||
  fail "symbols: $(head -n 1 "$work/control-libqxini0/symbols")"
for dir in "$work"/control-*; do
  for script in preinst postinst prerm postrm; do
    [ ! -e "$dir/$script" ] || fail "${dir##*/control-} has a $script: $(cat "$dir/$script")"
  done
done
[ "$(dpkg-deb --field "${deb[libqxini-dev]}" Depends)" = "libqxini0 (= $version)" ] ||
  fail "libqxini-dev Depends: $(dpkg-deb --field "${deb[libqxini-dev]}" Depends)"
for package in libqxini0 qxconf; do
  depends=$(dpkg-deb --field "${deb[$package]}" Depends)
  for needed in libc6 libstdc++6; do
    grep -q "$needed" <<<"$depends" || fail "$package Depends lacks $needed: $depends"
  done
done

# Unpacked: every ELF file stripped; every symbol the library exports is in
# the symbols file; the changelog's top entry is the packages' version.
for package in "${!deb[@]}"; do dpkg-deb -x "${deb[$package]}" "$work/unpacked"; done
while IFS= read -r elf; do
  file -L "$elf" | grep -q ', stripped' || fail "not stripped: $(file "$elf")"
done < <(find "$work/unpacked" -type f \( -perm -u+x -o -name '*.so*' \))
exported=$(nm -D --defined-only "$work/unpacked/usr/lib/libqxini.so.0" | awk '{ print $3 }' | sort)
listed=$(awk '/@Base/ { sub(/@Base/, "", $1); print $1 }' "$work/control-libqxini0/symbols" | sort)
[ -n "$exported" ] && [ "$exported" = "$listed" ] || fail "symbols file and exports differ: $(diff <(echo "$exported") <(echo "$listed"))"
for package in "${!deb[@]}"; do
  top=$(zcat "$work/unpacked/usr/share/doc/$package/changelog.gz" | head -n 1)
  [[ $top == "qxconf ($version) "* ]] || fail "$package changelog begins '$top'"
  head -n 1 "$work/unpacked/usr/share/doc/$package/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
    fail "$package copyright is not machine-readable"
done

# qxini.pc names /usr outright: pkg-config leaves the system's folders off.
grep -qx 'prefix=/usr' "$work/unpacked/usr/lib/pkgconfig/qxini.pc" ||
  fail "qxini.pc: $(grep '^prefix=' "$work/unpacked/usr/lib/pkgconfig/qxini.pc")"
flags=$(PKG_CONFIG_PATH=$work/unpacked/usr/lib/pkgconfig pkg-config --cflags --libs qxini | xargs)
[ "$flags" = "-lqxini" ] || fail "pkg-config of the packaged qxini.pc gives '$flags'"

# The manual pages carry every option that the commands and their
# sub-commands list in --help (help2man makes them from it).
for command in qxconf qxini; do
  built=$build/bin/$command
  page=$(zcat "$work/unpacked/usr/share/man/man1/$command.1.gz" | sed 's/\\-/-/g; s/\\f[BIRP]//g; s/\\,//g; s/\\\///g')
  subcommands=$("$built" --help | awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1; next } on { exit }')
  [ -n "$subcommands" ] || fail "$command --help lists no sub-commands"
  for sub in "" $subcommands; do
    # shellcheck disable=SC2086
    for option in $("$built" $sub --help | grep -oE -- '(^|[ ,])--[a-z][a-z-]*' | sed 's/^[ ,]//' | sort -u); do
      grep -qF -- "$option" <<<"$page" || fail "$command.1 lacks $option of '$command $sub --help'"
    done
  done
done

# Installed with dpkg into a scratch root: the packages' own database there.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
# The system's libraries (libc6, libstdc++6) are this machine's, not in the scratch database.
dpkg_root() { dpkg --root="$root" --force-depends --force-not-root --log=/dev/null "$@"; }
dpkg_root --install "${deb[@]}" >"$work/dpkg-install.log" 2>&1 || { cat "$work/dpkg-install.log"; fail "dpkg --install"; }
for package in "${!deb[@]}"; do
  status=$(dpkg-query --root="$root" -W -f='${db:Status-Abbrev}' "$package")
  [ "$status" = "ii " ] || fail "$package installed with status '$status'"
done

# The installed command checks the shipped example with the installed module,
# found relative to itself; the installed qxini reads a value.
cp -r "$source/examples" "$work/example"
env -u QXCONF_MODULE_PATH "$root/usr/bin/qxconf" check "$work/example/qxconf.conf" >"$work/example.log" 2>&1 ||
  { cat "$work/example.log"; fail "the installed qxconf does not check the example"; }
grep -q "is ok" "$work/example.log" || { cat "$work/example.log"; fail "the example check did not pass"; }
[ -f "$root/usr/bin/$module_reldir/mod_qxconf.so" ] || fail "the module is not in bin/$module_reldir"
printf '[Server]\nPort = 443\n' >"$work/port.ini"
[ "$("$root/usr/bin/qxini" get "$work/port.ini" Server Port)" = 443 ] || fail "the installed qxini get"

# A C program built against the installed development package through
# pkg-config (the root standing for /), run with the installed shared library.
export PKG_CONFIG_SYSROOT_DIR=$root PKG_CONFIG_LIBDIR=$root/usr/lib/pkgconfig
# shellcheck disable=SC2046
"$cc" -std=c99 -Wall -Wextra -pedantic -Werror -o "$work/demo" "$source/tests/package/consumer/demo.c" \
  $(pkg-config --cflags --libs qxini) || fail "building against the installed libqxini-dev"
unset PKG_CONFIG_SYSROOT_DIR PKG_CONFIG_LIBDIR
printf '[Server]\nPort = 443\n' >"$work/demo.ini"
[ "$(LD_LIBRARY_PATH=$root/usr/lib "$work/demo" "$work/demo.ini")" = "port 443" ] || fail "the demo against the installed library"
LD_LIBRARY_PATH=$root/usr/lib ldd "$work/demo" | grep -q "$root/usr/lib/libqxini.so.0" || fail "the demo does not use the installed libqxini.so.0"
# Without the folder the loader does not look there, as the README says of
# private prefixes (unless this machine has the library installed itself).
if [ ! -e /usr/lib/libqxini.so.0 ] && [ ! -e "/usr/lib/$(gcc -print-multiarch 2>/dev/null)/libqxini.so.0" ]; then
  ! "$work/demo" "$work/demo.ini" 2>"$work/demo-alone.log" || fail "the demo ran without finding libqxini.so.0"
  grep -q 'libqxini.so.0: cannot open shared object file' "$work/demo-alone.log" ||
    fail "the demo failed otherwise: $(cat "$work/demo-alone.log")"
fi

# Removed, the packages leave nothing: no file, no "rc" entry to purge.
dpkg_root --remove qxconf libqxini-dev libqxini0 >"$work/dpkg-remove.log" 2>&1 || { cat "$work/dpkg-remove.log"; fail "dpkg --remove"; }
for package in "${!deb[@]}"; do
  status=$(dpkg-query --root="$root" -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
  [ -z "$status" ] || [ "$status" = "un " ] || fail "$package left with status '$status' after remove"
done
left=$(find "$root/usr" ! -type d 2>/dev/null || true)
[ -z "$left" ] || fail "files left after remove: $left"
dpkg_root --purge qxconf libqxini-dev libqxini0 >/dev/null 2>&1 || fail "dpkg --purge"
echo "${deb[*]##*/}: ok"
