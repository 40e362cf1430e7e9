#!/bin/sh
# Builds the four gauges, Audrel.dll and the bench (no tests, no checked
# builds) and runs the bench on the gauges' demo scenarios: pictures, event
# logs, sound calls and the mixed sound land in build/demo/. The bench runs
# through its launcher, build/dist/gaugebench, which leaves Wine's server
# running so that the next command starts at once.
set -eu
cd "$(dirname "$0")/.."
tools/setup.sh
cmake --preset release
cmake --build --preset deliverables

failed=""
for pair in dravon:Dravon brenlow:Brenlow quellan:Quellan vostrel:Vostrel; do
    scenario=${pair%%:*}
    module=${pair##*:}
    echo
    if ! build/dist/gaugebench run "build/dist/$module.gau" "bench/scenarios/$scenario.scn" \
            --out "build/demo/$scenario"; then
        failed="$failed $scenario"
    fi
done

# The four gauges together on the demo panel, at two sizes, by day and night.
for scenario in cockpit cockpit_small; do
    echo
    if ! wine build/dist/gaugebench.exe run "build/dist/$scenario.panel" "bench/scenarios/$scenario.scn" \
            --out "build/demo/$scenario"; then
        failed="$failed $scenario"
    fi
done

echo
echo "demo: each gauge's pictures and logs are in build/demo/<gauge>/:"
for scenario in dravon brenlow quellan vostrel; do
    echo "    build/demo/$scenario/filmstrip.png   every snapshot, labelled"
done
echo "    build/demo/<gauge>/<snapshot>.x3.png  each snapshot enlarged; <snapshot>.png 1:1"
echo "    build/demo/<gauge>/events.jsonl       the events the gauge sent"
echo "    build/demo/<gauge>/result.json        every expectation, passed or not"
echo "    build/demo/vostrel/sound_calls.txt    the sound library's calls"
echo "    build/demo/vostrel/mix.wav            the sound gauge's sounds, mixed"
echo "the demo panel (build/dist/cockpit.panel, docs/panels.md) in build/demo/cockpit/ and, at 0.6, cockpit_small/:"
echo "    build/demo/cockpit/filmstrip.png      the four gauges together, by day and by night"
echo "    build/demo/cockpit/events.jsonl       every event with the gauge that sent it"
echo "    build/demo/cockpit/mix.wav            the sounds of the session, mixed"
echo "the scenarios are bench/scenarios/*.scn; their language is described in bench/SCENARIOS.md"
echo "the bench on any module: build/dist/gaugebench --help"
if [ -n "$failed" ]; then
    echo "demo: expectations failed in:$failed" >&2
    exit 1
fi
