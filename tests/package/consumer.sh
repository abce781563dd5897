#!/usr/bin/env bash
# Installs the build into a temporary prefix and builds the demo C program
# against it every way the README names: find_package(qxini) static and shared,
# pkg-config static and shared, and add_subdirectory of ini/ alone. Each demo
# must run, read the port of a real file and save the new one.
# Last, the installed tree is moved elsewhere and must still work.
# Usage: consumer.sh BUILD_DIR SOURCE_DIR WORK_DIR C_COMPILER MODULE_RELDIR
set -eu
build=$1 source=$2 work=$3 cc=$4 module_reldir=$5
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

fail() { echo "FAILED: $*" >&2; exit 1; }

# Runs the demo at $1 on a fresh INI file and checks what it printed and saved.
run_demo() {
  local demo=$1 how=$2 ini=$work/$2.ini
  printf '[Server]\r\nPort = 443\r\n' >"$ini"
  local out
  out=$("$demo" "$ini") || fail "$how: the demo failed"
  [ "$out" = "port 443" ] || fail "$how: printed '$out'"
  grep -q '^Port = 8443' "$ini" || fail "$how: the file was not saved: $(cat "$ini")"
  echo "$how: ok"
}

# Whether the program at $1 loads libqxini.so ("yes") or not ("no").
uses_shared() { if ldd "$1" 2>/dev/null | grep -q 'libqxini\.so'; then echo yes; else echo no; fi; }

cmake_demo() { # name, extra configure arguments...
  local name=$1
  shift
  cmake -S "$source/tests/package/consumer" -B "$work/$name" -DCMAKE_C_COMPILER="$cc" "$@" \
    >"$work/$name.log" 2>&1 || { cat "$work/$name.log"; fail "$name: configure"; }
  cmake --build "$work/$name" >>"$work/$name.log" 2>&1 || { cat "$work/$name.log"; fail "$name: build"; }
}

cmake_demo find-static -DCMAKE_PREFIX_PATH="$prefix"
[ "$(uses_shared "$work/find-static/demo")" = no ] || fail "find-static links the shared library"
run_demo "$work/find-static/demo" find-static

cmake_demo find-shared -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=ON
[ "$(uses_shared "$work/find-shared/demo")" = yes ] || fail "find-shared does not use libqxini.so"
run_demo "$work/find-shared/demo" find-shared

cmake_demo subdirectory -DQXINI_FROM=subdirectory -DQXINI_SOURCE_DIR="$source/ini"
run_demo "$work/subdirectory/demo" subdirectory

pcdir=$(dirname "$(find "$prefix" -name qxini.pc)")
export PKG_CONFIG_PATH=$pcdir
libdir=$(pkg-config --variable=libdir qxini)
# shellcheck disable=SC2046
"$cc" -std=c99 -Wall -Wextra -pedantic -Werror -o "$work/pc-shared" "$source/tests/package/consumer/demo.c" \
  $(pkg-config --cflags --libs qxini) -Wl,-rpath,"$libdir" || fail "pkg-config shared: build"
[ "$(uses_shared "$work/pc-shared")" = yes ] || fail "pkg-config shared does not use libqxini.so"
run_demo "$work/pc-shared" pkg-config-shared

# shellcheck disable=SC2046
"$cc" -static -std=c99 -Wall -Wextra -pedantic -Werror -o "$work/pc-static" "$source/tests/package/consumer/demo.c" \
  $(pkg-config --static --cflags --libs qxini) || fail "pkg-config static: build"
run_demo "$work/pc-static" pkg-config-static

# The command runs from the installed tree, its module lies where it looks, and
# neither needs the build tree or the prefix it was installed under.
mv "$prefix" "$work/moved"
"$work/moved/bin/qxconf" --version >/dev/null || fail "the installed qxconf does not run once moved"
[ -f "$work/moved/bin/$module_reldir/mod_qxconf.so" ] || fail "mod_qxconf is not in bin/$module_reldir"
moved_include=$(PKG_CONFIG_PATH=${pcdir/$prefix/$work/moved} pkg-config --variable=includedir qxini)
[ -f "$moved_include/qxini/ini.h" ] || fail "qxini.pc of the moved tree points to '$moved_include'"
# The moved command finds the moved module by itself: the shipped example checks out.
cp -r "$source/examples" "$work/example"
env -u QXCONF_MODULE_PATH "$work/moved/bin/qxconf" check "$work/example/qxconf.conf" >"$work/example.log" 2>&1 ||
  { cat "$work/example.log"; fail "the moved qxconf does not check the example with its module"; }
grep -q "is ok" "$work/example.log" || { cat "$work/example.log"; fail "the example check did not pass"; }
echo "moved tree: ok"
