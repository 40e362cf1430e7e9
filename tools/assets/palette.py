"""Palette reduction for 8-bit bitmaps.

Palette reduction: pure black keeps index 0 and only pure black maps to it;
the other colours get the remaining 255 entries (exactly, when they fit,
else by a weighted median cut).
"""

import math

from .canvas import BLACK, Image, to_byte


def colour_histogram(pixels):
    histogram = {}
    for p in pixels:
        if p != BLACK:
            histogram[p] = histogram.get(p, 0) + 1
    return histogram


def box_score(box):
    spread = max(max(c[i] for c, _ in box) - min(c[i] for c, _ in box) for i in range(3))
    return spread * math.sqrt(sum(n for _, n in box))


def split_box(box):
    channel = max(range(3), key=lambda i: max(c[i] for c, _ in box) - min(c[i] for c, _ in box))
    box = sorted(box, key=lambda item: (item[0][channel], item[0]))
    half, seen = sum(n for _, n in box) / 2, 0
    for i, (_, n) in enumerate(box[:-1]):
        seen += n
        if seen >= half:
            return box[:i + 1], box[i + 1:]
    return box[:-1], box[-1:]


def box_colour(box):
    total = sum(n for _, n in box)
    colour = tuple(to_byte(sum(c[i] * n for c, n in box) / total) for i in range(3))
    return colour if colour != BLACK else (1, 1, 1)


def median_cut(histogram, count):
    boxes = [sorted(histogram.items())]
    while len(boxes) < count:
        splittable = [b for b in boxes if len(b) > 1]
        if not splittable:
            break
        box = max(splittable, key=box_score)
        boxes.remove(box)
        boxes.extend(split_box(box))
    return boxes


def reduce_to_palette(image):
    """Returns (palette of 256 colours, indices)."""
    histogram = colour_histogram(image.pixels)
    if len(histogram) <= 255:
        colours = sorted(histogram)
        index_of = {c: i + 1 for i, c in enumerate(colours)}
    else:
        boxes = median_cut(histogram, 255)
        colours = [box_colour(b) for b in boxes]
        index_of = {c: i + 1 for i, b in enumerate(boxes) for c, _ in b}
    index_of[BLACK] = 0
    palette = [BLACK] + colours + [BLACK] * (255 - len(colours))
    return palette, [index_of[p] for p in image.pixels]


def indexed_to_image(width, height, palette, indices):
    return Image(width, height, [palette[i] for i in indices])
