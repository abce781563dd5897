#!/usr/bin/env bash
# Installs the Debian packages the build needs and a fresh machine may lack.
# With --windows also the MinGW-w64 cross compiler and wine. Installs only
# what is missing, so it costs nothing on a machine that has everything.
set -eu

packages="cmake g++ make libgtest-dev googletest libbenchmark-dev nlohmann-json3-dev libcli11-dev pkg-config dpkg-dev"
if [ "${1:-}" = --windows ]; then
  packages="$packages g++-mingw-w64-x86-64 wine64"
fi

missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

echo "installing:$missing"
if [ "$(id -u)" != 0 ]; then
  echo "run as root, or install them yourself: apt-get install$missing" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q $missing
