"""The live demo does what the demo panel's scenario does: its rules answer
the autopilot's mode buttons and ask the sound gauge for its sounds."""
import unittest

from bench_paths import GAUGEBENCH
from demo_panel import PANEL, RULES, on_switch, quellan_button as button
from live_client import LiveBench, is_frame, is_type


class DemoPanel(unittest.TestCase):
    def test_the_mode_buttons_toggle_their_lamps_and_the_switch_sounds(self):
        with LiveBench(GAUGEBENCH, str(PANEL), extra=("--rules", str(RULES))) as bench:
            page = bench.connect()
            self.addCleanup(page.close)
            page.receive_until(is_frame)
            cases = [("HDG", button(170, 136), 106), ("ALT", button(170, 177), 108), ("AP", button(33, 136), 103)]
            for name, (x, y), lamp in cases:
                with self.subTest(button=name):
                    page.send({"cmd": "click", "x": x, "y": y})
                    page.receive_until(lambda m: is_type("vars")(m) and
                                       any(v["id"] == lamp and v["value"] == "1" for v in m["vars"]))
            x, y = on_switch()
            page.send({"cmd": "click", "x": x, "y": y})
            played = page.receive_until(lambda m: is_type("sounds")(m) and
                                        any(call.startswith("play") and "kvt13" in call for call in m["calls"]))
            self.assertTrue(played["calls"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
