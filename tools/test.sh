#!/bin/sh
# Installs what is missing, builds everything and runs every test.
set -eu
cd "$(dirname "$0")/.."
tools/setup.sh
. tools/wine_env.sh
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
cmake --preset release
cmake --build --preset release
# The preset runs a failed test once more before it counts as failed: under
# parallel load a 32-bit Wine process now and then dies with SIGSEGV after its
# tests have passed. A test that fails twice fails the run.
ctest --preset release
