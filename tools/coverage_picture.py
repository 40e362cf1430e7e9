#!/usr/bin/env python3
"""Draws the coverage curves of guided stress runs as one SVG picture.

    coverage_picture.py OUT.svg NAME=CURVE.csv [NAME=CURVE.csv ...]

Each CURVE.csv is what `gaugebench stress ... --coverage-curve CURVE.csv`
wrote: the edges a run had reached after a number of frames. Each run is drawn
as the share of its module's edges reached (its last point taken as its
total reached, with the module's edge count given as NAME=CURVE.csv:EDGES),
over the frames on a logarithmic axis, so the first frames' climb and the
long flat tail both show.
"""
import csv
import math
import sys

WIDTH, HEIGHT = 640, 360
LEFT, RIGHT, TOP, BOTTOM = 60, 130, 30, 50
COLOURS = ["#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#8c564b"]


def read_curve(path):
    with open(path, newline="") as f:
        return [(int(row["frames"]), int(row["edges"])) for row in csv.DictReader(f)]


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip())
        return 2
    out, runs = sys.argv[1], []
    for arg in sys.argv[2:]:
        name, _, rest = arg.partition("=")
        path, _, edges = rest.partition(":")
        curve = read_curve(path)
        total = int(edges) if edges else max(e for _, e in curve)
        runs.append((name, curve, total))
    last_frame = max(f for _, curve, _ in runs for f, _ in curve)
    span = math.log10(max(last_frame, 10))

    def x(frame):
        return LEFT + (WIDTH - LEFT - RIGHT) * math.log10(max(frame, 1)) / span

    def y(share):
        return HEIGHT - BOTTOM - (HEIGHT - TOP - BOTTOM) * share

    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{HEIGHT}" '
             f'font-family="sans-serif" font-size="12">',
             f'<rect width="{WIDTH}" height="{HEIGHT}" fill="white"/>',
             f'<text x="{LEFT}" y="18" font-size="14">Edges reached over a guided stress run (share of the '
             f'module\'s edges)</text>']
    for share in (0, 0.25, 0.5, 0.75, 1.0):
        parts.append(f'<line x1="{LEFT}" y1="{y(share):.1f}" x2="{WIDTH - RIGHT}" y2="{y(share):.1f}" stroke="#ddd"/>')
        parts.append(f'<text x="{LEFT - 8}" y="{y(share) + 4:.1f}" text-anchor="end">{int(share * 100)}%</text>')
    for power in range(0, int(span) + 1):
        frame = 10 ** power
        parts.append(f'<line x1="{x(frame):.1f}" y1="{TOP}" x2="{x(frame):.1f}" y2="{HEIGHT - BOTTOM}" stroke="#eee"/>')
        parts.append(f'<text x="{x(frame):.1f}" y="{HEIGHT - BOTTOM + 16}" text-anchor="middle">{frame:,}</text>')
    parts.append(f'<text x="{(LEFT + WIDTH - RIGHT) / 2:.0f}" y="{HEIGHT - 12}" text-anchor="middle">frames</text>')
    for i, (name, curve, total) in enumerate(runs):
        colour = COLOURS[i % len(COLOURS)]
        points, previous = [], None
        for frame, edges in curve:
            share = edges / total
            if previous is not None:  # a step: flat until the next new edge
                points.append(f"{x(frame):.1f},{y(previous):.1f}")
            points.append(f"{x(frame):.1f},{y(share):.1f}")
            previous = share
        parts.append(f'<polyline fill="none" stroke="{colour}" stroke-width="2" points="{" ".join(points)}"/>')
        last = curve[-1][1]
        parts.append(f'<text x="{WIDTH - RIGHT + 8}" y="{TOP + 16 + 18 * i}" fill="{colour}">'
                     f'{name} {last}/{total}</text>')
    parts.append("</svg>")
    with open(out, "w") as f:
        f.write("\n".join(parts) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
