#!/usr/bin/env python3
"""Draws the gauges' bitmaps and synthesises their sounds.

    make_assets.py                 write every asset into the gauge folders
    make_assets.py --verify        check the assets on disk: headers, contents,
                                   and that they equal a fresh build
    make_assets.py --preview DIR   write PNG previews (scaled x4) and composites

Python 3 standard library only. The output is the same bytes on every run:
nothing depends on time, randomness or iteration order of sets.

Transparency rule of the host: pure black (0,0,0) is transparent in elements
drawn with the transparency flag. So every pixel that belongs to an object is
at least a little above black, and pure black is left for the surround only
(and for the legend grounds, which are meant to vanish over the caps).
"""

import math
import struct
import sys
import zlib
from collections import namedtuple
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
GAUGES = REPO / "gauges"

BLACK = (0, 0, 0)

# ---------------------------------------------------------------------------
# Images and colours
# ---------------------------------------------------------------------------

Image = namedtuple("Image", "width height pixels")  # pixels: rows top-down, (r, g, b) ints


def mix(c0, c1, t):
    return tuple(a + (b - a) * t for a, b in zip(c0, c1))


def grey(v, blue_tint=1.0):
    return (v, v, v * blue_tint)


def clamp01(t):
    return 0.0 if t < 0.0 else 1.0 if t > 1.0 else t


def interpolate_stops(stops, t):
    """Colour at t in [0, 1] along a list of (position, colour) stops."""
    t = clamp01(t)
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            return mix(c0, c1, (t - t0) / (t1 - t0) if t1 > t0 else 0.0)
    return stops[-1][1]


def to_byte(v):
    return max(0, min(255, int(math.floor(v + 0.5))))


# ---------------------------------------------------------------------------
# Shapes: signed distance (negative inside) plus a bounding box. Every
# distance here is exact or a lower bound of the true distance, which is what
# lets the coverage test skip pixels far from an edge.
# ---------------------------------------------------------------------------

Shape = namedtuple("Shape", "sdf box")  # box: (x0, y0, x1, y1)


def circle(cx, cy, r):
    return Shape(lambda x, y: math.hypot(x - cx, y - cy) - r, (cx - r, cy - r, cx + r, cy + r))


def rounded_rect(x, y, w, h, r):
    cx, cy, hx, hy = x + w / 2, y + h / 2, w / 2 - r, h / 2 - r

    def sdf(px, py):
        qx, qy = abs(px - cx) - hx, abs(py - cy) - hy
        return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r

    return Shape(sdf, (x, y, x + w, y + h))


def capsule(ax, ay, bx, by, r):
    """A line segment from a to b stroked with radius r and round ends."""
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy or 1e-12

    def sdf(px, py):
        t = clamp01(((px - ax) * dx + (py - ay) * dy) / length2)
        return math.hypot(px - ax - t * dx, py - ay - t * dy) - r

    return Shape(sdf, (min(ax, bx) - r, min(ay, by) - r, max(ax, bx) + r, max(ay, by) + r))


def convex_polygon(points):
    """Convex polygon from its corners in either winding order."""
    area = sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]))
    sign = 1.0 if area > 0 else -1.0
    edges = []
    for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
        length = math.hypot(x1 - x0, y1 - y0)
        nx, ny = sign * (y1 - y0) / length, -sign * (x1 - x0) / length  # outward normal
        edges.append((nx, ny, nx * x0 + ny * y0))

    def sdf(px, py):
        return max(nx * px + ny * py - d for nx, ny, d in edges)

    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return Shape(sdf, (min(xs), min(ys), max(xs), max(ys)))


def union(*shapes):
    sdfs = [s.sdf for s in shapes]
    box = (min(s.box[0] for s in shapes), min(s.box[1] for s in shapes),
           max(s.box[2] for s in shapes), max(s.box[3] for s in shapes))
    return Shape(lambda x, y: min(f(x, y) for f in sdfs), box)


def subtract(shape, hole):
    return Shape(lambda x, y: max(shape.sdf(x, y), -hole.sdf(x, y)), shape.box)


def ring(cx, cy, r_outer, r_inner):
    return subtract(circle(cx, cy, r_outer), circle(cx, cy, r_inner))


def grow(shape, d):
    """The shape widened by d on every side."""
    x0, y0, x1, y1 = shape.box
    return Shape(lambda x, y: shape.sdf(x, y) - d, (x0 - d, y0 - d, x1 + d, y1 + d))


def translate(shape, dx, dy):
    x0, y0, x1, y1 = shape.box
    return Shape(lambda x, y: shape.sdf(x - dx, y - dy), (x0 + dx, y0 + dy, x1 + dx, y1 + dy))


# ---------------------------------------------------------------------------
# Paints: colour as a function of the position
# ---------------------------------------------------------------------------

def solid(colour):
    return lambda x, y: colour


def linear_gradient(x0, y0, x1, y1, stops):
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy
    return lambda x, y: interpolate_stops(stops, ((x - x0) * dx + (y - y0) * dy) / length2)


def radial_gradient(cx, cy, r, stops):
    return lambda x, y: interpolate_stops(stops, math.hypot(x - cx, y - cy) / r)


def brushed_metal(cx, cy, base, amplitude, light_deg=-135.0, sheen=0.25):
    """Turned metal seen face-on: bright towards the light, with the two-fold
    sheen that a lathe-turned surface shows."""
    light = math.radians(light_deg)

    def paint(x, y):
        a = math.atan2(y - cy, x - cx)
        v = base + amplitude * (math.cos(a - light) + sheen * math.cos(2 * (a - light)))
        return grey(v, 1.03)

    return paint


# ---------------------------------------------------------------------------
# Canvas with anti-aliased painting by supersampling
# ---------------------------------------------------------------------------

SUBSAMPLES = [((i + 0.5) / 4, (j + 0.5) / 4) for j in range(4) for i in range(4)]
HALF_DIAGONAL = 0.75  # a little above sqrt(0.5): farther than this from an edge, a pixel is all in or all out


def coverage(sdf, px, py):
    d = sdf(px + 0.5, py + 0.5)
    if d >= HALF_DIAGONAL:
        return 0.0
    if d <= -HALF_DIAGONAL:
        return 1.0
    return sum(1 for sx, sy in SUBSAMPLES if sdf(px + sx, py + sy) < 0.0) / len(SUBSAMPLES)


class Canvas:
    """Floating-point RGB canvas; starts pure black (the transparent surround)."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.rgb = [[0.0, 0.0, 0.0] for _ in range(width * height)]

    def paint(self, shape, paint, opacity=1.0):
        x0, y0, x1, y1 = shape.box
        for py in range(max(0, math.floor(y0)), min(self.height, math.ceil(y1))):
            for px in range(max(0, math.floor(x0)), min(self.width, math.ceil(x1))):
                alpha = coverage(shape.sdf, px, py) * opacity
                if alpha > 0.0:
                    colour = paint(px + 0.5, py + 0.5)
                    pixel = self.rgb[py * self.width + px]
                    for i in range(3):
                        pixel[i] += (colour[i] - pixel[i]) * alpha

    def fill(self, shape, colour, opacity=1.0):
        self.paint(shape, solid(colour), opacity)

    def image(self):
        return Image(self.width, self.height, [tuple(to_byte(v) for v in p) for p in self.rgb])


# ---------------------------------------------------------------------------
# Stroke font: glyphs are polylines on a grid 6 units tall (y down), each
# with its advance width in units. Stroked with round caps and joins.
# ---------------------------------------------------------------------------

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


# ---------------------------------------------------------------------------
# Reusable cockpit parts
# ---------------------------------------------------------------------------

def draw_screw(canvas, cx, cy, r, slot_deg):
    """A slotted screw head, lit from the top left."""
    canvas.fill(circle(cx + 0.4, cy + 0.6, r + 0.6), grey(14), 0.8)  # seat shadow
    canvas.paint(circle(cx, cy, r), radial_gradient(cx - r * 0.4, cy - r * 0.4, r * 1.8,
                                                   [(0, grey(215)), (0.6, grey(120)), (1, grey(50))]))
    a = math.radians(slot_deg)
    dx, dy = math.cos(a) * r * 0.8, math.sin(a) * r * 0.8
    canvas.fill(capsule(cx - dx, cy - dy, cx + dx, cy + dy, 0.55), grey(22))


def draw_recess(canvas, x, y, w, h, r, inside):
    """A window or well sunk into the bezel: shadowed upper lip, lit lower lip."""
    canvas.paint(rounded_rect(x - 1.5, y - 1.5, w + 3, h + 3, r + 1.5),
                 linear_gradient(0, y - 1.5, 0, y + h + 1.5, [(0, grey(18)), (0.5, grey(40)), (1, grey(118))]))
    canvas.paint(rounded_rect(x, y, w, h, r), inside)


def draw_bevelled_plate(canvas, x, y, w, h, r, face_stops):
    """A raised plate: light upper-left rim, dark lower-right rim, shaded face."""
    canvas.paint(rounded_rect(x, y, w, h, r),
                 linear_gradient(x, y, x + w * 0.3, y + h, [(0, grey(112)), (0.5, grey(60)), (1, grey(24))]))
    canvas.paint(rounded_rect(x + 1.5, y + 1.5, w - 3, h - 3, max(r - 1.5, 0.5)),
                 linear_gradient(0, y, 0, y + h, face_stops))


# ---------------------------------------------------------------------------
# Dravon: autothrottle arm switch, 29 x 26
# ---------------------------------------------------------------------------

SWITCH_SIZE = (29, 26)
SWITCH_CENTRE = (14.0, 12.5)  # centre of the clickable box (1,1)-(26,23)


def bat_lever(cx, cy, direction, length, base_half_width, tip_radius):
    """A bat-shaped toggle lever seen face-on: a slim shaft from the pivot
    that flares into a rounded paddle at the tip; direction is +1 for down,
    -1 for up."""
    tip_y = cy + direction * (length - tip_radius)
    waist_y = cy + direction * (length - tip_radius) * 0.55
    shaft = convex_polygon([(cx - base_half_width, cy), (cx + base_half_width, cy),
                            (cx + base_half_width * 1.5, waist_y), (cx - base_half_width * 1.5, waist_y)])
    flare = convex_polygon([(cx - base_half_width * 1.5, waist_y), (cx + base_half_width * 1.5, waist_y),
                            (cx + tip_radius, tip_y), (cx - tip_radius, tip_y)])
    return union(shaft, flare, circle(cx, tip_y, tip_radius), circle(cx, cy, base_half_width))


def draw_switch(lever_up):
    canvas = Canvas(*SWITCH_SIZE)
    cx, cy = SWITCH_CENTRE
    canvas.paint(circle(cx, cy, 11.5), brushed_metal(cx, cy, 130, 70))       # bezel ring
    canvas.paint(circle(cx, cy, 8.6), brushed_metal(cx, cy, 70, -38))        # inner lip, lit from below
    canvas.paint(circle(cx, cy, 7.7), radial_gradient(cx, cy - 1, 8, [(0, grey(30)), (1, grey(12))]))  # dark panel
    canvas.paint(circle(cx, cy, 3.2), brushed_metal(cx, cy, 140, 75))        # bushing collar
    canvas.fill(circle(cx, cy, 1.8), grey(20))                              # bushing bore

    direction = -1 if lever_up else 1
    lever = bat_lever(cx, cy, direction, 10.3, 1.1, 3.3)
    canvas.fill(translate(lever, 1.0, 1.3), grey(6), 0.7)                   # lever shadow
    canvas.fill(grow(lever, 0.6), grey(22))                                 # lever outline
    canvas.paint(lever, linear_gradient(cx - 3.3, 0, cx + 3.3, 0,
                                        [(0, grey(80)), (0.3, grey(245)), (0.45, grey(215)),
                                         (0.8, grey(110)), (1, grey(60))]))
    tip_y = cy + direction * 7.1
    canvas.fill(circle(cx - 0.9, tip_y, 1.0), grey(255), 0.5)               # tip highlight
    return canvas.image()


# ---------------------------------------------------------------------------
# Brenlow: spoiler lever, slot 82 x 227 and handle 67 x 49
# ---------------------------------------------------------------------------

SLOT_SIZE = (82, 227)
HANDLE_SIZE = (67, 49)
HANDLE_X, HANDLE_Y, HANDLE_TRAVEL = 8, 1, 188   # where the host draws the handle
SLOT_CHANNEL = (37, 46)                          # channel columns in the slot bitmap
STEM = (31, 36)                                  # stem columns in the handle bitmap
GRIP_TOP, GRIP_BOTTOM = 3, 25                    # grip rows in the handle bitmap
GRIP_CENTRE_ROW = (GRIP_TOP + GRIP_BOTTOM) // 2
STEM_BOTTOM = 35                                 # the stem ends inside the slot even at full travel
SLOT_TOP, SLOT_BOTTOM = 5, 224                   # channel rows in the slot bitmap
DETENTS = (0, 47, 94, 141, 188)                  # handle travel at the tick marks


def draw_slot():
    canvas = Canvas(*SLOT_SIZE)
    plate_x, plate_w = 16, 51
    draw_bevelled_plate(canvas, plate_x, 0, plate_w, SLOT_SIZE[1], 6, [(0, grey(66)), (1, grey(50))])
    for sx, sy, slot_deg in ((22.5, 6.5, 35), (60.5, 6.5, 120), (22.5, 220.5, 80), (60.5, 220.5, 10)):
        draw_screw(canvas, sx, sy, 2.6, slot_deg)
    x0, x1 = SLOT_CHANNEL
    draw_recess(canvas, x0, SLOT_TOP, x1 - x0, SLOT_BOTTOM - SLOT_TOP, 3,
                linear_gradient(x0, 0, x1, 0, [(0, grey(5)), (0.7, grey(12)), (1, grey(22))]))
    for travel in DETENTS:
        y = HANDLE_Y + travel + GRIP_CENTRE_ROW + 0.5
        long_tick = travel in (DETENTS[0], DETENTS[-1])
        reach = 9 if long_tick else 5
        canvas.fill(capsule(x0 - 3 - reach, y, x0 - 3, y, 0.6), grey(225))
        canvas.fill(capsule(x1 + 3, y, x1 + 3 + reach, y, 0.6), grey(225))
    return canvas.image()


def draw_handle():
    canvas = Canvas(*HANDLE_SIZE)
    s0, s1 = STEM
    steel = [(0, grey(45)), (0.3, grey(200)), (0.55, grey(150)), (1, grey(40))]
    canvas.paint(rounded_rect(s0, GRIP_BOTTOM - 4, s1 - s0, STEM_BOTTOM - GRIP_BOTTOM + 4, 1.5),
                 linear_gradient(s0, 0, s1, 0, steel))
    grip_h = GRIP_BOTTOM - GRIP_TOP
    outline = rounded_rect(0.5, GRIP_TOP, 66, grip_h, grip_h / 2)
    canvas.fill(outline, grey(20))
    canvas.paint(rounded_rect(1.5, GRIP_TOP + 1, 64, grip_h - 2, grip_h / 2 - 1),
                 linear_gradient(0, GRIP_TOP, 0, GRIP_BOTTOM,
                                 [(0, grey(150)), (0.15, grey(232)), (0.4, grey(196)),
                                  (0.8, grey(120)), (1, grey(72))]))
    for gx in (17.5, 21.5, 25.5, 41.5, 45.5, 49.5):   # finger ridges
        canvas.fill(capsule(gx, GRIP_TOP + 5, gx, GRIP_BOTTOM - 5, 0.6), grey(96), 0.7)
    return canvas.image()


# ---------------------------------------------------------------------------
# Quellan: autopilot panel face 285 x 240 and button legends 33 x 15
# ---------------------------------------------------------------------------

FACE_SIZE = (285, 240)
LEGEND_SIZE = (33, 15)
LEGENDS = ("AP", "APP", "NAV", "HDG", "MCH", "FD", "Y/D", "BC", "ALT", "SPD")
UPPER_DISPLAYS = ((51, 22, 40, 30, "COURSE"), (120, 22, 40, 30, "HEADING"), (193, 22, 40, 30, "IAS / MACH"))
LOWER_DISPLAYS = ((51, 77, 70, 30, "ALTITUDE"), (160, 77, 70, 30, "V / SPEED"))
BUTTON_CAPS = [(x, 136) for x in (33, 78, 124, 170, 215)] + [(x, 177) for x in (33, 78, 125, 170, 215)]
CAP_SIZE = 35
LEGEND_POSITIONS = [(x, 146) for x in (34, 79, 125, 171, 216)] + [(x, 186) for x in (34, 79, 125, 171, 216)]
WINDOW_X0, WINDOW_X1 = 44, 241
LABEL_COLOUR = grey(222)
GREEN = (0, 255, 0)
WHITE = (255, 255, 255)


def draw_display_window(canvas, displays):
    y = displays[0][1] - 6
    h = displays[0][3] + 9
    draw_recess(canvas, WINDOW_X0, y, WINDOW_X1 - WINDOW_X0, h, 3,
                linear_gradient(0, y, 0, y + h, [(0, grey(4)), (0.5, grey(9)), (1, grey(7))]))
    for dx, dy, dw, dh, label in displays:
        draw_text(canvas, label, dx + dw / 2, dy + dh + 10, 6, 1.2, LABEL_COLOUR)


def draw_button_cap(canvas, x, y, legend_x, legend_y):
    canvas.fill(rounded_rect(x + 0.5, y + 1.5, CAP_SIZE, CAP_SIZE, 4), grey(9), 0.85)  # drop shadow
    draw_bevelled_plate(canvas, x, y, CAP_SIZE, CAP_SIZE, 4, [(0, grey(62)), (1, grey(46))])
    lw, lh = LEGEND_SIZE
    canvas.fill(rounded_rect(legend_x + 2.5, legend_y + 1.5, lw - 5, lh - 3, 2), grey(30))
    canvas.fill(rounded_rect(legend_x + 3.5, legend_y + 2.5, lw - 7, lh - 5, 1.5), grey(15))


def draw_face():
    canvas = Canvas(*FACE_SIZE)
    w, h = FACE_SIZE
    canvas.paint(rounded_rect(0, 0, w, h, 10),
                 linear_gradient(0, 0, w * 0.25, h, [(0, grey(104)), (0.5, grey(62)), (1, grey(26))]))
    canvas.paint(rounded_rect(2, 2, w - 4, h - 4, 8),
                 linear_gradient(0, 0, 0, h, [(0, grey(66, 1.02)), (1, grey(54, 1.02))]))
    for sx, sy, angle in ((10.5, 10.5, 30), (274.5, 10.5, 115), (10.5, 229.5, 160), (274.5, 229.5, 70)):
        draw_screw(canvas, sx, sy, 4.5, angle)
    draw_display_window(canvas, UPPER_DISPLAYS)
    draw_display_window(canvas, LOWER_DISPLAYS)
    draw_recess(canvas, 25, 129, 234, 90, 5,
                linear_gradient(0, 129, 0, 219, [(0, grey(20)), (1, grey(30))]))
    for (cx, cy), (lx, ly) in zip(BUTTON_CAPS, LEGEND_POSITIONS):
        draw_button_cap(canvas, cx, cy, lx, ly)
    return canvas.image()


def draw_legend(text, colour):
    """Letters anti-aliased into a pure black (transparent) ground."""
    canvas = Canvas(*LEGEND_SIZE)
    lw, lh = LEGEND_SIZE
    draw_text(canvas, text, lw / 2, lh / 2, 7.5, 1.45, colour)
    return canvas.image()


def legend_file_name(k, text, colour_name):
    return "legend_%d_%s_%s.bmp" % (k, text.replace("/", "").lower(), colour_name)


# ---------------------------------------------------------------------------
# Vostrel: the sound gauge's plain bitmaps
# ---------------------------------------------------------------------------

SOUND_BITMAP_COLOURS = {4352: BLACK, 4353: BLACK, 4354: BLACK, 4357: BLACK,
                        4358: (192, 192, 192), 4359: (0, 255, 0), 4360: (255, 0, 0)}


def plain_image(width, height, colour):
    return Image(width, height, [colour] * (width * height))


# ---------------------------------------------------------------------------
# Palette reduction: pure black keeps index 0 and only pure black maps to it;
# the other colours get the remaining 255 entries (exactly, when they fit,
# else by a weighted median cut).
# ---------------------------------------------------------------------------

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


# ---------------------------------------------------------------------------
# File encoders
# ---------------------------------------------------------------------------

BMP_FILE_HEADER = 14
BMP_INFO_HEADER = 40
PELS_PER_METRE = 2835  # 72 dpi


def bmp_headers(width, height, bits, palette_count, image_size):
    offset = BMP_FILE_HEADER + BMP_INFO_HEADER + 4 * palette_count
    file_header = struct.pack("<2sIHHI", b"BM", offset + image_size, 0, 0, offset)
    info_header = struct.pack("<IiiHHIIiiII", BMP_INFO_HEADER, width, height, 1, bits, 0, image_size,
                              PELS_PER_METRE, PELS_PER_METRE, palette_count, 0)
    return file_header + info_header


def row_stride(width, bits):
    return (width * bits // 8 + 3) & ~3


def bmp8_bytes(image):
    palette, indices = reduce_to_palette(image)
    w, h = image.width, image.height
    pad = bytes(row_stride(w, 8) - w)
    rows = [bytes(indices[y * w:(y + 1) * w]) + pad for y in reversed(range(h))]
    palette_bytes = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    pixel_bytes = b"".join(rows)
    return bmp_headers(w, h, 8, 256, len(pixel_bytes)) + palette_bytes + pixel_bytes


def bmp24_bytes(image):
    w, h = image.width, image.height
    pad = bytes(row_stride(w, 24) - 3 * w)
    rows = [b"".join(bytes((b, g, r)) for r, g, b in image.pixels[y * w:(y + 1) * w]) + pad
            for y in reversed(range(h))]
    pixel_bytes = b"".join(rows)
    return bmp_headers(w, h, 24, 0, len(pixel_bytes)) + pixel_bytes


def png_bytes(image):
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    w, h = image.width, image.height
    raw = b"".join(b"\x00" + bytes(v for p in image.pixels[y * w:(y + 1) * w] for v in p) for y in range(h))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def wav_bytes(rate, channels, bits, data):
    """Canonical 44-byte-header PCM RIFF WAVE."""
    block = channels * bits // 8
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * block, block, bits)
    return (b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE"
            + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data)


def pcm16(values):
    return struct.pack("<%dh" % len(values), *(max(-32767, min(32767, int(math.floor(v * 32767 + 0.5))))
                                               for v in values))


def pcm8(values):
    return bytes(max(1, min(255, 128 + int(math.floor(v * 127 + 0.5)))) for v in values)


# ---------------------------------------------------------------------------
# Sound synthesis: a sound is a sum of voices started at given times; each
# voice is a function of the time since its start, silent outside [0, dur).
# ---------------------------------------------------------------------------

RATE = 22050


def envelope(t, duration, attack=0.004, release=0.01):
    if t < 0 or t >= duration:
        return 0.0
    return min(1.0, t / attack, (duration - t) / release)


def chime(freq, duration, decay=0.25, partials=((1, 1.0), (2, 0.45), (3, 0.2), (4.1, 0.08))):
    """A struck chime: harmonic partials, the higher ones dying faster."""
    def voice(t):
        env = envelope(t, duration)
        if env == 0.0:
            return 0.0
        return env * sum(a * math.exp(-t * n / decay) * math.sin(2 * math.pi * freq * n * t) for n, a in partials)
    return voice


def beep(freq, duration, brightness=0.2):
    def voice(t):
        env = envelope(t, duration, 0.005, 0.02)
        if env == 0.0:
            return 0.0
        phase = 2 * math.pi * freq * t
        return env * (math.sin(phase) + brightness * math.sin(3 * phase) / 3)
    return voice


def buzz(freq, duration):
    """Band-limited square wave: a harsh warning buzzer."""
    def voice(t):
        env = envelope(t, duration, 0.005, 0.02)
        if env == 0.0:
            return 0.0
        return env * sum(math.sin(2 * math.pi * freq * n * t) / n for n in (1, 3, 5, 7, 9))
    return voice


class Noise:
    """Deterministic white noise in [-1, 1) from a 32-bit linear congruential generator."""

    def __init__(self, seed):
        self.state = seed

    def __call__(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 2 ** 31 - 1.0


def click(rate, seed=1, tone=2800.0, decay=0.004):
    """A mechanical click: a noise burst plus a short ring, both dying within a few ms."""
    noise = Noise(seed)
    table = [noise() for _ in range(int(rate * 0.05))]

    def voice(t):
        i = int(t * rate)
        if t < 0 or i >= len(table):
            return 0.0
        return math.exp(-t / decay) * (0.7 * table[i] + 0.6 * math.sin(2 * math.pi * tone * t))
    return voice


def render(count, voices, rate=RATE, peak=0.8):
    """Mixes (start time, voice) pairs into count samples, scaled to the given peak."""
    values = [sum(v(i / rate - start) for start, v in voices) for i in range(count)]
    top = max(abs(v) for v in values) or 1.0
    return [v * peak / top for v in values]


def loop_tone(count, voice, rate=RATE, peak=0.7):
    """A periodic signal rendered over exactly count samples; the caller
    chooses frequencies with whole cycles in count, so it loops seamlessly."""
    values = [voice(i / rate) for i in range(count)]
    top = max(abs(v) for v in values) or 1.0
    return [v * peak / top for v in values]


def clacker(count, pulses, rate=RATE):
    """Overspeed-clacker style pulse train whose pulses fit count exactly."""
    period = count // pulses
    ring = click(rate, seed=7, tone=1700.0, decay=0.006)
    return render(count, [(k * period / rate, ring) for k in range(pulses)], rate, 0.75)


def warble(t):
    """A two-tone warble (600 Hz +/- 120 Hz, 4 Hz): frequencies with whole cycles in 0.5 s."""
    phase = 2 * math.pi * 600 * t - 120 / 4 * math.cos(2 * math.pi * 4 * t)
    return math.sin(phase) + 0.25 * math.sin(2 * phase)


def seconds(s):
    return int(round(s * RATE))


# The demo sounds play over one another (a scenario may start several in one
# frame and the looping ones keep going), so each is kept well below full
# scale to leave the library's mix headroom.
DEMO_LEVEL = 0.4

DEMO_SOUNDS = {  # kvt<k>.wav: short, each recognisably different
    1: lambda: render(seconds(0.6), [(0, chime(1046.5, 0.6))]),
    2: lambda: render(seconds(0.6), [(0, chime(880.0, 0.6))]),
    3: lambda: render(seconds(0.9), [(0, chime(1046.5, 0.45)), (0.42, chime(784.0, 0.48))]),
    4: lambda: render(seconds(0.9), [(0, chime(784.0, 0.45)), (0.42, chime(1046.5, 0.48))]),
    5: lambda: render(seconds(1.0), [(0, chime(659.3, 0.3)), (0.28, chime(784.0, 0.3)), (0.56, chime(1046.5, 0.44))]),
    6: lambda: render(seconds(0.2), [(0, click(RATE))]),
    7: lambda: render(seconds(0.25), [(0, click(RATE, 3)), (0.09, click(RATE, 5))]),
    8: lambda: render(seconds(0.5), [(0, beep(440.0, 0.5, 0.4))]),
    9: lambda: render(seconds(0.3), [(0, beep(1200.0, 0.3))]),
    10: lambda: render(seconds(0.45), [(0, beep(1000.0, 0.15)), (0.25, beep(1000.0, 0.15))]),
    11: lambda: render(seconds(0.5), [(0, buzz(280.0, 0.5))]),
    12: lambda: render(seconds(1.0), [(0, chime(659.3, 0.5, 0.4)), (0.45, chime(523.3, 0.55, 0.4))]),
    13: lambda: render(seconds(0.6), [(k * 0.1, beep(800.0 if k % 2 == 0 else 600.0, 0.1)) for k in range(6)]),
    14: lambda: render(seconds(0.3), [(0, chime(2093.0, 0.3, 0.08))]),
    15: lambda: clacker(seconds(0.5), 8),
    16: lambda: loop_tone(seconds(0.5), warble),
}

def stereo_chime(frames):
    """Two-tone chime, the high note left of centre and the low note right of it."""
    high, low = chime(1174.7, 0.45), chime(880.0, frames / RATE - 0.42)
    left = render(frames, [(0, high), (0.42, lambda t: 0.5 * low(t))])
    right = render(frames, [(0, lambda t: 0.5 * high(t)), (0.42, low)])
    return [v for pair in zip(left, right) for v in pair]


# The "SOUND" resources: four recordings of fixed formats and data sizes.
# (file name, rate, channels, bits, data bytes, maker of the frames' samples, channels interleaved)
OUTER_SOUNDS = (
    ("sound_outer_a.wav", 22050, 1, 8, 1914, lambda n: render(n, [(0, click(22050, 11))])),
    ("sound_outer_b.wav", 11025, 1, 16, 32996,
     lambda n: render(n, [(k * 0.5, buzz(330.0 if k % 2 == 0 else 262.0, 0.46)) for k in range(3)], 11025)),
    ("sound_outer_c.wav", 22050, 2, 16, 80764, stereo_chime),
    ("sound_outer_d.wav", 22050, 1, 16, 27312, lambda n: render(n, [(0, chime(987.8, n / 22050, 0.2))])),
)


def outer_sound_bytes(rate, channels, bits, size, make):
    frames = size // (channels * bits // 8)
    values = make(frames)
    return wav_bytes(rate, channels, bits, pcm8(values) if bits == 8 else pcm16(values))


# ---------------------------------------------------------------------------
# The asset table
# ---------------------------------------------------------------------------

Bitmap = namedtuple("Bitmap", "path image bits")     # bits: 8 (palette) or 24
Sound = namedtuple("Sound", "path rate channels bits data_size contents")  # contents: the whole file


def bitmaps():
    switch = GAUGES / "autothrottle_switch" / "bitmaps"
    spoiler = GAUGES / "spoiler_lever" / "bitmaps"
    panel = GAUGES / "autopilot_panel" / "bitmaps"
    sound = GAUGES / "sound" / "bitmaps"
    yield Bitmap(switch / "switch_down.bmp", draw_switch(False), 8)
    yield Bitmap(switch / "switch_up.bmp", draw_switch(True), 8)
    yield Bitmap(spoiler / "slot.bmp", draw_slot(), 8)
    yield Bitmap(spoiler / "handle.bmp", draw_handle(), 8)
    yield Bitmap(panel / "panel_face.bmp", draw_face(), 8)
    for colour_name, colour in (("white", WHITE), ("green", GREEN)):
        for k, text in enumerate(LEGENDS):
            yield Bitmap(panel / legend_file_name(k, text, colour_name), draw_legend(text, colour), 8)
    for number, colour in SOUND_BITMAP_COLOURS.items():
        yield Bitmap(sound / ("bitmap_%d.bmp" % number), plain_image(29, 29, colour), 24)


def sounds():
    folder = GAUGES / "sound" / "sounds"
    for name, rate, channels, bits, size, make in OUTER_SOUNDS:
        data = outer_sound_bytes(rate, channels, bits, size, make)
        yield Sound(folder / name, rate, channels, bits, size, data)
    folder = GAUGES / "sound" / "demo_sounds"
    for k, make in DEMO_SOUNDS.items():
        values = [v * DEMO_LEVEL for v in make()]
        yield Sound(folder / ("kvt%d.wav" % k), RATE, 1, 16, 2 * len(values), wav_bytes(RATE, 1, 16, pcm16(values)))


def encode_bitmap(bitmap):
    return bmp8_bytes(bitmap.image) if bitmap.bits == 8 else bmp24_bytes(bitmap.image)


def build_all():
    """Every asset as (path, bytes), in a fixed order."""
    files = [(b.path, encode_bitmap(b)) for b in bitmaps()]
    files += [(s.path, s.contents) for s in sounds()]
    return files


def write_all():
    for path, data in build_all():
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        print("%7d  %s" % (len(data), path.relative_to(REPO)))


# ---------------------------------------------------------------------------
# Verification of the files on disk
# ---------------------------------------------------------------------------

def read_bmp(data):
    """Parses a BMP as written above; returns (header fields, Image)."""
    magic, file_size, _, _, offset = struct.unpack_from("<2sIHHI", data, 0)
    (info_size, width, height, planes, bits, compression, image_size,
     _, _, colours_used, _) = struct.unpack_from("<IiiHHIIiiII", data, BMP_FILE_HEADER)
    header = dict(magic=magic, file_size=file_size, offset=offset, info_size=info_size, width=width,
                  height=height, planes=planes, bits=bits, compression=compression,
                  image_size=image_size, colours_used=colours_used)
    stride = row_stride(width, bits)
    pixels = []
    if bits == 8:
        base = BMP_FILE_HEADER + info_size
        palette = [(data[base + 4 * i + 2], data[base + 4 * i + 1], data[base + 4 * i]) for i in range(colours_used)]
        for y in reversed(range(height)):
            row = data[offset + y * stride: offset + y * stride + width]
            pixels.extend(palette[i] for i in row)
    else:
        for y in reversed(range(height)):
            row = data[offset + y * stride: offset + y * stride + 3 * width]
            pixels.extend((row[i + 2], row[i + 1], row[i]) for i in range(0, 3 * width, 3))
    return header, Image(width, height, pixels)


def bmp_header_problems(header, data, bitmap):
    w, h = bitmap.image.width, bitmap.image.height
    stride = row_stride(w, bitmap.bits)
    palette_count = 256 if bitmap.bits == 8 else 0
    expected = dict(magic=b"BM", file_size=len(data), info_size=BMP_INFO_HEADER, width=w, height=h,
                    planes=1, bits=bitmap.bits, compression=0, image_size=stride * h,
                    colours_used=palette_count,
                    offset=BMP_FILE_HEADER + BMP_INFO_HEADER + 4 * palette_count)
    problems = ["%s is %r, expected %r" % (k, header[k], v) for k, v in expected.items() if header[k] != v]
    if header["offset"] + stride * h != len(data):
        problems.append("pixel data does not end at the end of the file")
    return problems


def enclosed_black_pixels(image):
    """Pure black pixels that cannot be reached from the border through pure
    black: holes that the host would show as transparent inside an object."""
    w, h = image.width, image.height
    black = [p == BLACK for p in image.pixels]
    reached = [False] * (w * h)
    stack = [i for i in range(w * h) if black[i] and (i % w in (0, w - 1) or i // w in (0, h - 1))]
    for i in stack:
        reached[i] = True
    while stack:
        i = stack.pop()
        x, y = i % w, i // w
        for nx, ny in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)):
            j = ny * w + nx
            if 0 <= nx < w and 0 <= ny < h and black[j] and not reached[j]:
                reached[j] = True
                stack.append(j)
    return sum(1 for i in range(w * h) if black[i] and not reached[i])


def content_problems(bitmap, image):
    name = bitmap.path.name
    colours = set(image.pixels)
    if name.startswith("legend_"):
        family = (lambda c: c[0] == c[1] == c[2]) if name.endswith("_white.bmp") else (lambda c: c[0] == c[2] == 0)
        if not all(family(c) for c in colours):
            return ["legend holds colours outside its white or green ramp"]
        if len(colours) < 8:
            return ["legend letters are not anti-aliased"]
        return []
    if name.startswith("bitmap_"):
        return [] if len(colours) == 1 else ["sound bitmap is not a single colour"]
    problems = []
    if enclosed_black_pixels(image):
        problems.append("%d pure black pixels lie inside the drawing" % enclosed_black_pixels(image))
    if image.pixels[0] != BLACK:
        problems.append("the surround is not pure black")
    return problems


def switch_cover_problems(down, up):
    """The up icon is drawn over the down background: wherever the background
    shows something, the icon must be opaque, or the down lever shows through."""
    leaks = sum(1 for d, u in zip(down.pixels, up.pixels) if d != BLACK and u == BLACK)
    return ["%d pixels of the down lever show through the up icon" % leaks] if leaks else []


def stem_alignment_problems():
    """The stem must run inside the channel over the whole travel."""
    problems = []
    stem = (HANDLE_X + STEM[0], HANDLE_X + STEM[1])
    if not (SLOT_CHANNEL[0] < stem[0] and stem[1] < SLOT_CHANNEL[1]):
        problems.append("the handle's stem (columns %d-%d) does not lie in the slot channel (%d-%d)"
                        % (stem + SLOT_CHANNEL))
    if not (SLOT_TOP <= HANDLE_Y + GRIP_BOTTOM and HANDLE_Y + HANDLE_TRAVEL + STEM_BOTTOM <= SLOT_BOTTOM + 2):
        problems.append("the handle's stem leaves the slot channel at one end of the travel")
    return problems


def wav_problems(data, sound):
    fields = struct.unpack_from("<4sI4s4sIHHIIHH4sI", data, 0)
    (riff, riff_size, wave, fmt, fmt_size, tag, channels, rate, byte_rate, block, bits, data_tag, size) = fields
    block_expected = sound.channels * sound.bits // 8
    expected = [(riff, b"RIFF"), (riff_size, len(data) - 8), (wave, b"WAVE"), (fmt, b"fmt "), (fmt_size, 16),
                (tag, 1), (channels, sound.channels), (rate, sound.rate), (block, block_expected),
                (byte_rate, sound.rate * block_expected), (bits, sound.bits), (data_tag, b"data"),
                (size, sound.data_size), (len(data), 44 + sound.data_size)]
    return ["header field is %r, expected %r" % (got, want) for got, want in expected if got != want]


def demo_problems(sound):
    if "demo_sounds" not in sound.path.parts:
        return []
    duration = sound.data_size / (2 * sound.rate)
    return [] if 0.2 <= duration <= 1.0 else ["lasts %.3f s, outside 0.2 to 1.0 s" % duration]


def verify():
    fresh = dict(build_all())
    problems = []

    def report(path, found):
        problems.extend("%s: %s" % (path.relative_to(REPO), p) for p in found)

    images = {}
    for bitmap in bitmaps():
        if not bitmap.path.exists():
            report(bitmap.path, ["missing; run tools/make_assets.py"])
            continue
        data = bitmap.path.read_bytes()
        header, image = read_bmp(data)
        images[bitmap.path.name] = image
        report(bitmap.path, bmp_header_problems(header, data, bitmap) + content_problems(bitmap, image))
        if data != fresh[bitmap.path]:
            report(bitmap.path, ["differs from a fresh build; run tools/make_assets.py"])
    if "switch_down.bmp" in images and "switch_up.bmp" in images:
        report(GAUGES / "autothrottle_switch", switch_cover_problems(images["switch_down.bmp"], images["switch_up.bmp"]))
    report(GAUGES / "spoiler_lever", stem_alignment_problems())
    for sound in sounds():
        if not sound.path.exists():
            report(sound.path, ["missing; run tools/make_assets.py"])
            continue
        data = sound.path.read_bytes()
        report(sound.path, wav_problems(data, sound) + demo_problems(sound))
        if data != sound.contents:
            report(sound.path, ["differs from a fresh build; run tools/make_assets.py"])
    for p in problems:
        print(p)
    print("verify: %d files checked, %s" % (len(fresh), "all good" if not problems else "%d problems" % len(problems)))
    return not problems


# ---------------------------------------------------------------------------
# Previews
# ---------------------------------------------------------------------------

PREVIEW_SCALE = 4
PREVIEW_PANEL = (92, 96, 104)  # what the transparent surround shows over in the composites


def scaled(image, factor):
    w, h = image.width, image.height
    pixels = []
    for y in range(h):
        row = [p for p in image.pixels[y * w:(y + 1) * w] for _ in range(factor)]
        pixels.extend(row * factor)
    return Image(w * factor, h * factor, pixels)


def composite(base, layers):
    """The host's drawing: base then each (image, x, y) with pure black transparent,
    over a panel colour so that the surround can be seen."""
    w, h = base.width, base.height
    pixels = [PREVIEW_PANEL if p == BLACK else p for p in base.pixels]
    for image, ox, oy in layers:
        for y in range(image.height):
            for x in range(image.width):
                p = image.pixels[y * image.width + x]
                if p != BLACK and 0 <= x + ox < w and 0 <= y + oy < h:
                    pixels[(y + oy) * w + x + ox] = p
    return Image(w, h, pixels)


def as_stored(bitmap):
    """The image after palette reduction, as the host will see it."""
    if bitmap.bits != 8:
        return bitmap.image
    palette, indices = reduce_to_palette(bitmap.image)
    return indexed_to_image(bitmap.image.width, bitmap.image.height, palette, indices)


def write_previews(folder):
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    stored = {b.path.name: as_stored(b) for b in bitmaps()}
    for name, image in stored.items():
        (folder / name.replace(".bmp", ".png")).write_bytes(png_bytes(scaled(image, PREVIEW_SCALE)))
    greens = [stored[legend_file_name(k, t, "green")] for k, t in enumerate(LEGENDS)]
    whites = [stored[legend_file_name(k, t, "white")] for k, t in enumerate(LEGENDS)]
    composites = {
        "composite_panel_green.png": composite(stored["panel_face.bmp"],
                                               [(g, x, y) for g, (x, y) in zip(greens, LEGEND_POSITIONS)]),
        "composite_panel_mixed.png": composite(stored["panel_face.bmp"],
                                               [(g if k % 3 == 0 else w, x, y) for k, (g, w, (x, y))
                                                in enumerate(zip(greens, whites, LEGEND_POSITIONS))]),
        "composite_spoiler_0.png": composite(stored["slot.bmp"], [(stored["handle.bmp"], HANDLE_X, HANDLE_Y)]),
        "composite_spoiler_188.png": composite(stored["slot.bmp"],
                                               [(stored["handle.bmp"], HANDLE_X, HANDLE_Y + HANDLE_TRAVEL)]),
        "composite_switch_down.png": composite(stored["switch_down.bmp"], []),
        "composite_switch_up.png": composite(stored["switch_down.bmp"], [(stored["switch_up.bmp"], 0, 0)]),
    }
    for name, image in composites.items():
        (folder / name).write_bytes(png_bytes(scaled(image, PREVIEW_SCALE)))
    print("previews written to %s" % folder)


def main(argv):
    if argv == ["--verify"]:
        return 0 if verify() else 1
    if len(argv) == 2 and argv[0] == "--preview":
        write_previews(argv[1])
        return 0
    if argv:
        print("usage: make_assets.py [--verify | --preview DIR]", file=sys.stderr)
        return 2
    write_all()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
