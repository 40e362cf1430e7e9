#!/usr/bin/env python3
"""Stress throughput of the four gauges, side by side in one run.

    stress_benchmark.py EMULATOR GAUGEBENCH.exe CHECKED_DIR [UNCOVERED_DIR [FRAMES]]

Starts `gaugebench stress` on each checked module of CHECKED_DIR at once (one
process each, as four runs in parallel), every check kept, with a fixed seed,
and prints each gauge's frames per second beside the figure before guided
stress (issue 21's baseline) and the goal of four times that. With
UNCOVERED_DIR (the same modules built without the coverage calls), its four
runs go at the same time, and each gauge's cost of the coverage table is
printed: its uncovered calls per second over its checked ones (goal: at
most 1.3). An uncovered module has a coverage table that no code fills, so
its run is the same stress with nothing to steer by, whose frames bring
another mix of calls: calls, each followed by every check, are compared. A figure, not a
verdict: it exits 0 whenever every run finished without violations.
"""
import re
import subprocess
import sys

# frames/s before guided stress, checked builds, four runs in parallel.
BASELINE = {"Dravon": 41362, "Brenlow": 30124, "Quellan": 5575, "Vostrel": 6079}
RATE = re.compile(r"^stress: (\d+) frames, (\d+) calls, .* ([0-9.]+) s, ([0-9.]+) frames/s", re.MULTILINE)
EDGES = re.compile(r"^coverage: (\d+) of (\d+) edges reached", re.MULTILINE)


def start(emulator, bench, module, frames, folder):
    return subprocess.Popen([emulator, bench, "stress", module, "--frames", frames, "--seed", "7",
                             "--violations", folder],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def rate_of(name, process):
    """The run's frames and calls per second and edges ("-" without), or None after printing why it failed."""
    out, _ = process.communicate()
    rate, edges = RATE.search(out), EDGES.search(out)
    if process.returncode != 0 or not rate:
        print(f"{name:<8} failed (exit {process.returncode}):\n{out}")
        return None
    calls_per_second = int(rate.group(2)) / max(float(rate.group(3)), 1e-9)
    return float(rate.group(4)), (f"{edges.group(1)}/{edges.group(2)}" if edges else "-"), calls_per_second


def main():
    if len(sys.argv) not in (4, 5, 6):
        print(__doc__.strip())
        return 2
    emulator, bench, folder = sys.argv[1:4]
    uncovered_folder = sys.argv[4] if len(sys.argv) >= 5 else None
    frames = sys.argv[5] if len(sys.argv) == 6 else "200000"
    runs = {name: start(emulator, bench, f"{folder}/{name}.gau", frames, f"stress_benchmark_{name}") for name in BASELINE}
    uncovered = {}
    if uncovered_folder:
        uncovered = {name: start(emulator, bench, f"{uncovered_folder}/{name}.gau", frames,
                                 f"stress_benchmark_{name}_uncovered") for name in BASELINE}
    failed = False
    print(f"{'gauge':<8} {'frames/s':>10} {'before':>8} {'x before':>8} {'goal':>8}  {'edges':<8}"
          + (f" {'uncovered':>10} {'cost':>6}" if uncovered else ""))
    if uncovered:
        print("(uncovered: frames/s of the same stress without the coverage calls; cost: its calls per second over "
              "the checked run's, as its frames bring another mix of calls, nothing steering them)")
    for name, process in runs.items():
        checked = rate_of(name, process)
        plain = rate_of(name + " (uncovered)", uncovered[name]) if name in uncovered else None
        if checked is None or (name in uncovered and plain is None):
            failed = True
            continue
        value, reached, calls_per_second = checked
        line = f"{name:<8} {value:>10.0f} {BASELINE[name]:>8} {value / BASELINE[name]:>8.2f} {4 * BASELINE[name]:>8}  {reached:<8}"
        if plain is not None:
            line += f" {plain[0]:>10.0f} {plain[2] / calls_per_second:>5.2f}x"
        print(line)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
