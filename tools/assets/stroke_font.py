"""The stroke font of the legends and labels.

Stroke font: glyphs are polylines on a grid 6 units tall (y down), each
with its advance width in units. Stroked with round caps and joins.
"""

import math

from .canvas import capsule, union


GLYPHS = {
    "A": (4, [[(0, 6), (2, 0), (4, 6)], [(0.7, 4), (3.3, 4)]]),
    "B": (4, [[(0, 3), (3, 3), (4, 4), (4, 5), (3, 6), (0, 6), (0, 0), (3, 0), (4, 1), (4, 2), (3, 3)]]),
    "C": (4, [[(4, 1), (3, 0), (1, 0), (0, 1), (0, 5), (1, 6), (3, 6), (4, 5)]]),
    "D": (4, [[(0, 0), (0, 6), (2.5, 6), (4, 4.5), (4, 1.5), (2.5, 0), (0, 0)]]),
    "E": (4, [[(4, 0), (0, 0), (0, 6), (4, 6)], [(0, 3), (3, 3)]]),
    "F": (4, [[(4, 0), (0, 0), (0, 6)], [(0, 3), (3, 3)]]),
    "G": (4, [[(4, 1), (3, 0), (1, 0), (0, 1), (0, 5), (1, 6), (3, 6), (4, 5), (4, 3), (2, 3)]]),
    "H": (4, [[(0, 0), (0, 6)], [(4, 0), (4, 6)], [(0, 3), (4, 3)]]),
    "I": (2, [[(1, 0), (1, 6)], [(0, 0), (2, 0)], [(0, 6), (2, 6)]]),
    "L": (4, [[(0, 0), (0, 6), (4, 6)]]),
    "M": (5, [[(0, 6), (0, 0), (2.5, 3.5), (5, 0), (5, 6)]]),
    "N": (4, [[(0, 6), (0, 0), (4, 6), (4, 0)]]),
    "O": (4, [[(1, 0), (3, 0), (4, 1), (4, 5), (3, 6), (1, 6), (0, 5), (0, 1), (1, 0)]]),
    "P": (4, [[(0, 6), (0, 0), (3, 0), (4, 1), (4, 2), (3, 3), (0, 3)]]),
    "R": (4, [[(0, 6), (0, 0), (3, 0), (4, 1), (4, 2), (3, 3), (0, 3)], [(2, 3), (4, 6)]]),
    "S": (4, [[(4, 1), (3, 0), (1, 0), (0, 1), (0, 2), (1, 3), (3, 3), (4, 4), (4, 5), (3, 6), (1, 6), (0, 5)]]),
    "T": (4, [[(0, 0), (4, 0)], [(2, 0), (2, 6)]]),
    "U": (4, [[(0, 0), (0, 5), (1, 6), (3, 6), (4, 5), (4, 0)]]),
    "V": (4, [[(0, 0), (2, 6), (4, 0)]]),
    "Y": (4, [[(0, 0), (2, 3), (4, 0)], [(2, 3), (2, 6)]]),
    "/": (3, [[(3, 0), (0, 6)]]),
    " ": (1.5, []),
}
GLYPH_SPACING = 1.5  # units between glyphs


def text_width_units(text):
    return sum(GLYPHS[c][0] for c in text) + GLYPH_SPACING * (len(text) - 1)


def text_shapes(text, cx, cy, cap_height, stroke):
    """One shape per glyph (glyphs never overlap), text centred on (cx, cy).
    The text's origin is snapped to the pixel grid so that strokes on whole
    units stay crisp."""
    unit = cap_height / 6
    x = math.floor(cx - text_width_units(text) * unit / 2) + 0.5
    y = math.floor(cy - cap_height / 2) + 0.5
    shapes = []
    for char in text:
        advance, strokes = GLYPHS[char]
        segments = [capsule(x + ax * unit, y + ay * unit, x + bx * unit, y + by * unit, stroke / 2)
                    for line in strokes for (ax, ay), (bx, by) in zip(line, line[1:])]
        if segments:
            shapes.append(union(*segments))
        x += (advance + GLYPH_SPACING) * unit
    return shapes


def draw_text(canvas, text, cx, cy, cap_height, stroke, colour):
    for shape in text_shapes(text, cx, cy, cap_height, stroke):
        canvas.fill(shape, colour)
