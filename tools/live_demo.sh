#!/bin/sh
# Builds the gauges and the bench (as tools/demo.sh does) and serves the demo
# panel in the live bench: open the address it prints in a browser on this
# machine; Ctrl-C ends it. Extra arguments go to `gaugebench serve`
# (--port N, ...).
set -eu
cd "$(dirname "$0")/.."
tools/setup.sh
cmake --preset release >/dev/null
cmake --build --preset deliverables
exec build/dist/gaugebench serve build/dist/cockpit.panel --event-rules build/dist/cockpit_rules.scn "$@"
