"""The demo panel as the tests meet it: the panel file and its rules as the
build puts them (build/dist), and where bench/scenarios/cockpit.panel places
its gauges, in panel pixels."""
from bench_paths import DIST

PANEL = DIST / "cockpit.panel"
RULES = DIST / "cockpit_rules.scn"

QUELLAN = (100, 5)
BRENLOW = (400, 12)
DRAVON = (24, 40)
DRAVON_SCALE = 2  # the switch is drawn twice its own size
# Quellan's five displays, in its own pixels: the red digits live here.
QUELLAN_DISPLAYS = (45, 25, 245, 150)


def on_switch():
    """The middle of the autothrottle switch."""
    return DRAVON[0] + 13 * DRAVON_SCALE, DRAVON[1] + 12 * DRAVON_SCALE


def quellan_button(x, y):
    """The middle of a 35 x 35 button at (x, y) in the autopilot panel's own pixels."""
    return QUELLAN[0] + x + 17, QUELLAN[1] + y + 17
