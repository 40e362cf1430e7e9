"""Images, colours, shapes as signed distances, paints, and the anti-aliased canvas."""

import math
from collections import namedtuple

# ---------------------------------------------------------------------------
# Images and colours
# ---------------------------------------------------------------------------

# Pure black is the host's transparent colour.
BLACK = (0, 0, 0)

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
