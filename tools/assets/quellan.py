"""The autopilot panel's bitmaps.

Quellan: autopilot panel face 285 x 240 and button legends 33 x 15
"""

from .canvas import Canvas, grey, linear_gradient, rounded_rect
from .parts import draw_bevelled_plate, draw_recess, draw_screw
from .stroke_font import draw_text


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
