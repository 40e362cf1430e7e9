#!/usr/bin/env python3
"""Stress throughput of the four gauges, side by side in one run.

    stress_benchmark.py EMULATOR GAUGEBENCH.exe CHECKED_DIR [FRAMES]

Starts `gaugebench stress` on each checked module of CHECKED_DIR at once (one
process each, as four runs in parallel), every check kept, with a fixed seed,
and prints each gauge's frames per second beside the figure before guided
stress (issue 21's baseline) and the goal of four times that. A figure, not a
verdict: it exits 0 whenever every run finished without violations.
"""
import re
import subprocess
import sys

# frames/s before guided stress, checked builds, four runs in parallel.
BASELINE = {"Dravon": 41362, "Brenlow": 30124, "Quellan": 5575, "Vostrel": 6079}
RATE = re.compile(r"^stress: (\d+) frames, .* ([0-9.]+) frames/s", re.MULTILINE)
EDGES = re.compile(r"^coverage: (\d+) of (\d+) edges reached", re.MULTILINE)


def main():
    if len(sys.argv) not in (4, 5):
        print(__doc__.strip())
        return 2
    emulator, bench, folder = sys.argv[1:4]
    frames = sys.argv[4] if len(sys.argv) == 5 else "200000"
    runs = {
        name: subprocess.Popen([emulator, bench, "stress", f"{folder}/{name}.gau", "--frames", frames, "--seed", "7",
                                "--violations", f"stress_benchmark_{name}"],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        for name in BASELINE
    }
    failed = False
    print(f"{'gauge':<8} {'frames/s':>10} {'before':>8} {'x before':>8} {'goal':>8}  edges")
    for name, process in runs.items():
        out, _ = process.communicate()
        rate, edges = RATE.search(out), EDGES.search(out)
        if process.returncode != 0 or not rate:
            print(f"{name:<8} failed (exit {process.returncode}):\n{out}")
            failed = True
            continue
        value = float(rate.group(2))
        reached = f"{edges.group(1)}/{edges.group(2)}" if edges else "-"
        print(f"{name:<8} {value:>10.0f} {BASELINE[name]:>8} {value / BASELINE[name]:>8.2f} {4 * BASELINE[name]:>8}  {reached}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
