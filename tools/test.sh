#!/bin/sh
# Installs what is missing, builds everything and runs every test.
set -eu
cd "$(dirname "$0")/.."
tools/setup.sh
. tools/wine_env.sh
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
cmake --preset release
cmake --build --preset release
# Every test runs once; one that fails fails the run.
ctest --preset release
