#!/usr/bin/env bash
# Makes the Windows ZIP with CPack and checks it as a Windows user gets it:
# unpacked elsewhere, it holds the commands, the module, the stand-in's and
# the library's DLLs, the import and static libraries, the header, the CMake
# and pkg-config files and the README; every DLL a program or the module
# imports is in the ZIP or part of Windows; under wine the unpacked qxconf.exe
# checks the shipped example with the unpacked module, and qxini.exe reads a value.
# Usage: zip.sh BUILD_DIR WORK_DIR SOURCE_DIR WINE OBJDUMP
set -eu
build=$1 work=$2 source=$3 wine=$4 objdump=$5
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAILED: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
zips=("$work"/*.zip)
[ "${#zips[@]}" = 1 ] && [ -f "${zips[0]}" ] || fail "not one ZIP: $(ls "$work")"
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "${zips[0]}") || fail "unpacking ${zips[0]}"
top=$(find "$work/unpacked" -mindepth 1 -maxdepth 1)
[ "$(wc -l <<<"$top")" = 1 ] && [ -d "$top" ] || fail "the ZIP does not unpack into one folder: $top"

for file in README.txt bin/qxconf.exe bin/qxini.exe bin/libqxserver.dll bin/qxini.dll lib/qxconf/mod_qxconf.dll \
            lib/libqxini.dll.a lib/libqxini.a include/qxini/ini.h lib/cmake/qxini/qxiniConfig.cmake \
            lib/cmake/qxini/qxiniTargets.cmake lib/pkgconfig/qxini.pc; do
  [ -f "$top/$file" ] || fail "the ZIP lacks $file: $(cd "$top" && find . -type f)"
done
# Nothing of the build's own: no tests, probes or benchmarks.
extra=$(cd "$top" && find . -type f \( -name '*test*' -o -name '*probe*' -o -name '*bench*' \))
[ -z "$extra" ] || fail "the ZIP holds build files: $extra"

# What each program and DLL imports is beside it in the ZIP or a DLL of Windows
# itself: the compiler's runtime is linked in.
shipped=$(cd "$top" && find . -iname '*.dll' -exec basename {} \; | tr '[:upper:]' '[:lower:]')
while IFS= read -r binary; do
  for dll in $("$objdump" -p "$binary" | sed -n 's/^\tDLL Name: //p' | tr '[:upper:]' '[:lower:]'); do
    grep -qxF "$dll" <<<"$shipped" && continue
    [[ $dll =~ ^(kernel32|msvcrt|ucrtbase|user32|shell32|advapi32|ole32|shlwapi|ws2_32|bcrypt|api-ms-win-.*)\.dll$ ]] ||
      fail "${binary#"$top"/} needs $dll, which neither the ZIP nor Windows has"
  done
done < <(find "$top" -iname '*.exe' -o -iname '*.dll')

# Under wine, from the unpacked folder, with no module path given: the example
# (copied, since the check notes what it would write beside it) checks out.
cp -r "$source/examples" "$work/example"
(cd "$work" && env -u QXCONF_MODULE_PATH "$wine" "$top/bin/qxconf.exe" check example/qxconf.conf) \
  >"$work/example.log" 2>&1 || { cat "$work/example.log"; fail "the unpacked qxconf.exe does not check the example"; }
grep -q "is ok" "$work/example.log" || { cat "$work/example.log"; fail "the example check did not pass"; }
printf '[Server]\r\nPort = 443\r\n' >"$work/port.ini"
port=$(cd "$work" && "$wine" "$top/bin/qxini.exe" get port.ini Server Port | tr -d '\r')
[ "$port" = 443 ] || fail "the unpacked qxini.exe get printed '$port'"
echo "${zips[0]##*/}: ok"
