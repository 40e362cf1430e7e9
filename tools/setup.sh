#!/bin/sh
# Installs what the build and the tests need on a Debian machine.
# Idempotent: when everything is present it only checks and returns.
set -eu

PACKAGES="cmake make ninja-build g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386 googletest fonts-dseg libstb-dev libboost-dev nlohmann-json3-dev python3 python3-pil chromium chromium-driver python3-selenium gdb-mingw-w64"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    echo "setup: all build and test packages are installed"
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing packages:$missing" >&2
    echo "setup: as root, run:" >&2
    echo "    dpkg --add-architecture i386 && apt-get update && apt-get install -y$missing" >&2
    exit 1
fi

echo "setup: installing:$missing"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends $missing >/dev/null
echo "setup: done"
