"""The spoiler lever's bitmaps.

Brenlow: spoiler lever, slot 82 x 227 and handle 67 x 49
"""

from .canvas import Canvas, capsule, grey, linear_gradient, rounded_rect
from .parts import draw_bevelled_plate, draw_recess, draw_screw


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
