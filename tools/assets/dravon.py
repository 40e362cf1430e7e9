"""The autothrottle switch's bitmaps."""

from .canvas import Canvas, brushed_metal, circle, convex_polygon, grey, grow, linear_gradient, radial_gradient, translate, union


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
