"""Cockpit parts that several gauges' drawings share."""

import math

from .canvas import capsule, circle, grey, linear_gradient, radial_gradient, rounded_rect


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
