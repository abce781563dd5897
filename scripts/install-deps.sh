#!/usr/bin/env bash
# Installs the Debian packages the build needs and a fresh machine may lack.
# With --windows also the MinGW-w64 cross compiler and wine; with --fuzz clang
# and its runtime libraries, libFuzzer among them; with --compare the peer
# libraries of the comparison benchmark and the editors whose edit of one
# value it times (crudini, git); with --editors those editors alone. Installs
# only what is missing, so it costs nothing on a machine that has everything.
set -eu

packages="cmake g++ make clang-format libgtest-dev googletest libbenchmark-dev nlohmann-json3-dev libcli11-dev locales pkg-config dpkg-dev patch lintian help2man"
for option in "$@"; do
  case $option in
    --windows) packages="$packages g++-mingw-w64-x86-64 wine64" ;;
    --fuzz) packages="$packages clang libclang-rt-14-dev" ;;
    --compare) packages="$packages pkg-config libinih-dev libsimpleini-dev libglib2.0-dev crudini git" ;;
    --editors) packages="$packages crudini git" ;;
    *) echo "install-deps.sh: unknown option $option" >&2; exit 2 ;;
  esac
done

missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "installing:$missing"
  if [ "$(id -u)" != 0 ]; then
    echo "run as root, or install them yourself: apt-get install$missing" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q $missing
fi

# A Turkish 8-bit locale, for the test that names compare by ASCII letter case
# whatever locale the host program sets (the test skips itself without it).
if ! locale -a 2>/dev/null | grep -qi '^tr_TR\.iso88599$'; then
  if [ "$(id -u)" = 0 ]; then
    localedef -i tr_TR -f ISO-8859-9 tr_TR.ISO-8859-9 ||
      echo "could not generate the locale tr_TR.ISO-8859-9; its test will be skipped" >&2
  else
    echo "the locale tr_TR.ISO-8859-9 is missing; its test will be skipped" >&2
  fi
fi
