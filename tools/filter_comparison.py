#!/usr/bin/env python3
"""Draws the four gauges at 0.5, 0.75, 1.5 and 2 times their size with each of
the host's resampling filters (nearest, bilinear, area) and writes one picture
comparing them: a row per scale, a column per filter, every cell at the size
the panel draws it. Used for docs/pictures/panel_filters.png.

    tools/filter_comparison.py [--dist build/dist] [--out docs/pictures/panel_filters.png]

Runs gaugebench.exe under Wine (tools/wine_env.sh sets Wine up); needs Pillow.
"""
import argparse
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw

SCALES = [0.5, 0.75, 1.5, 2.0]
FILTERS = ["nearest", "bilinear", "area"]
# Own pixels: each gauge's place on a panel at scale 1, and the part of it
# the comparison shows (the switch, the lever's handle, the autopilot panel's
# buttons and legends).
GAUGES = [  # module, gauge, x, y, own width
    ("Dravon.gau", "Dravon", 6, 150, 29),
    ("Brenlow.gau", "Brenlow", 40, 5, 82),
    ("Quellan.gau", "Quellan", 128, 5, 285),
    ("Vostrel.gau", "Ombrev", 4, 200, 29),
]
PANEL = (420, 250)
CROP = (0, 118, 270, 250)  # left, top, right, bottom
SETTINGS = ["325=12000", "123=1", "103=1", "109=12000", "116=250"]


def panel_text(scale):
    lines = [f"panel {round(PANEL[0] * scale)} {round(PANEL[1] * scale)}", "background #2A2E33"]
    for module, gauge, x, y, width in GAUGES:
        lines.append(f"gauge {module} {gauge} at {round(x * scale)} {round(y * scale)} width {round(width * scale)}")
    return "\n".join(lines) + "\n"


def render(dist, scale, filt, folder):
    panel = os.path.join(dist, f"filters_{scale}.panel")
    with open(panel, "w") as f:
        f.write(panel_text(scale))
    out = os.path.join(folder, f"{scale}_{filt}.png")
    args = ["wine", os.path.join(dist, "gaugebench.exe"), "show", panel, "--filter", filt, "-o", out]
    for s in SETTINGS:
        args += ["--set", s]
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.remove(panel)
    image = Image.open(out).convert("RGB")
    return image.crop(tuple(round(v * scale) for v in CROP))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dist", default="build/dist")
    parser.add_argument("--out", default="docs/pictures/panel_filters.png")
    options = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        cells = {(s, f): render(options.dist, s, f, folder) for s in SCALES for f in FILTERS}
    label_height, gap = 16, 8
    widths = [max(cells[(s, f)].width for s in SCALES) for f in FILTERS]
    heights = [cells[(s, FILTERS[0])].height for s in SCALES]
    left = 44
    picture = Image.new("RGB", (left + sum(widths) + gap * len(FILTERS),
                                label_height + sum(heights) + gap * len(SCALES)), (255, 255, 255))
    draw = ImageDraw.Draw(picture)
    x = left
    for f, width in zip(FILTERS, widths):
        draw.text((x, 2), f, fill=(0, 0, 0))
        x += width + gap
    y = label_height
    for s, height in zip(SCALES, heights):
        draw.text((4, y + 2), f"x{s:g}", fill=(0, 0, 0))
        x = left
        for f, width in zip(FILTERS, widths):
            picture.paste(cells[(s, f)], (x, y))
            x += width + gap
        y += height + gap
    picture.save(options.out)
    print(f"wrote {options.out} ({picture.width} x {picture.height})")


if __name__ == "__main__":
    sys.exit(main())
