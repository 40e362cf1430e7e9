"""A session recorded on the demo panel, over the WebSocket as the page
sends it, is saved as a scenario that `gaugebench run` replays to a pass:
panel pixels, the gauge named in `expect text`, the rules and variables in
force written first."""
import shlex
import shutil
import subprocess
import unittest

from bench_paths import GAUGEBENCH, TEST_MODULES, work_folder
from demo_panel import BRENLOW, PANEL, RULES, on_switch, quellan_button
from live_client import LiveBench, is_frame, is_type


def holds(var, value):
    """A vars message in which `var` reads `value`."""
    return lambda m: is_type("vars")(m) and any(v["id"] == var and v["value"] == value for v in m["vars"])


def all_of(*predicates):
    return lambda m: all(predicate(m) for predicate in predicates)


def start_recording(test, page):
    page.send({"cmd": "record", "on": True})
    started = page.receive_until(lambda m: (is_type("status")(m) and m["recording"]) or is_type("error")(m))
    test.assertEqual(started["type"], "status", started)


def save(test, page, name):
    """Saves the recording as `name`: the saved message."""
    page.send({"cmd": "save", "name": name})
    saved = page.receive_until(lambda m: is_type("saved")(m) or is_type("error")(m))
    test.assertEqual(saved["type"], "saved", saved)
    return saved


def mark(page, name):
    page.send({"cmd": "mark", "name": name})
    page.receive_until(is_type("marked"))


def record_and_save(test, bench, name, actions=()):
    """Records a session on `bench`: `actions` (messages) sent, one mark, saved as `name`; the saved message."""
    page = bench.connect()
    test.addCleanup(page.close)
    page.receive_until(is_frame)
    start_recording(test, page)
    for action in actions:
        page.send(action)
    mark(page, "shown")
    return save(test, page, name)


class RecordOnThePanel(unittest.TestCase):
    def test_a_session_recorded_on_the_demo_panel_replays_to_a_pass(self):
        folder = work_folder("record_on_the_demo_panel")
        with LiveBench(GAUGEBENCH, str(PANEL),
                       extra=("--event-rules", str(RULES), "--scenarios", str(folder / "scenarios"))) as bench:
            page = bench.connect()
            self.addCleanup(page.close)
            page.receive_until(is_frame)
            page.send({"cmd": "set", "var": 116, "value": 250})  # in force when the recording starts
            page.receive_until(holds(116, "250"))
            start_recording(self, page)

            def click(x, y, *until):
                page.send({"cmd": "click", "x": x, "y": y})
                page.receive_until(all_of(*until))

            # The switch arms; the sound gauge plays sound 13 and answers, so 584 is 0 again.
            click(*on_switch(), holds(123, "1"), holds(584, "0"))
            click(*quellan_button(33, 136), holds(103, "1"))   # AP
            click(*quellan_button(170, 136), holds(106, "1"))  # HDG
            handle = (BRENLOW[0] + 40, BRENLOW[1] + 18)
            page.send({"cmd": "press", "x": handle[0], "y": handle[1]})
            for y in (40, 70, 100, 130):
                page.send({"cmd": "move", "x": handle[0], "y": BRENLOW[1] + y})
            page.send({"cmd": "release"})
            page.receive_until(lambda m: is_type("vars")(m) and any(v["id"] == 325 and float(v["value"]) > 0
                                                                    for v in m["vars"]))
            page.send({"cmd": "hover", "x": on_switch()[0], "y": on_switch()[1]})
            page.receive_until(is_type("hover"))
            mark(page, "armed")
            page.send({"cmd": "failure", "key": 20, "on": True})
            click(*quellan_button(170, 136), holds(106, "0"))  # HDG off again
            mark(page, "failed")
            save(self, page, "panel_session")

        scenario = folder / "scenarios" / "panel_session.scn"
        text = scenario.read_text()
        self.assertIn('"Dravon", "Quellan", "Brenlow", "Ombrev"', text.splitlines()[0])
        for line in ("rule 0x10144 toggle 123", "set 116 250", "snapshot armed", "expect snapshot armed",
                     "expect event 0x10144 0", "expect var 123 1", "expect var 103 1", "failure 20 on",
                     "expect cursor hand", "expect help 0xA439", f"drag {handle[0]} {handle[1]} {handle[0]} "):
            self.assertIn(line, text)
        self.assertRegex(text, r"(?m)^expect text Quellan \d+ \S+$")
        for marked in ("armed", "failed"):
            self.assertTrue((folder / "references" / "panel_session" / f"{marked}.png").exists())
        run = subprocess.run(["wine", GAUGEBENCH, "run", str(PANEL), str(scenario), "--out", str(folder / "out")],
                             capture_output=True, text=True, timeout=120)
        self.assertEqual(run.returncode, 0, f"{text}\n{run.stdout}\n{run.stderr}")
        self.assertIn("expectations passed", run.stdout)


class RecordWhatNoLineCanHold(unittest.TestCase):
    """tests/fixture/recording_fixture.cpp: texts that need quotes or cannot be written, a cursor
    number beyond what `expect cursor` reads."""

    def test_what_no_line_can_hold_is_left_out_with_a_comment_and_the_rest_replays(self):
        folder = work_folder("record_what_no_line_can_hold")
        # Blanks in the paths: the command the page shows quotes them for the shell.
        (folder / "my gauges").mkdir()
        module = str(shutil.copy(TEST_MODULES / "RecordingFixture.gau", folder / "my gauges"))
        gauge = ("--gauge", "RecordingFixture")  # the module's only gauge, named: the replay names it too
        scenarios = folder / "the scenarios"
        with LiveBench(GAUGEBENCH, module, extra=("--scenarios", str(scenarios), *gauge)) as bench:
            saved = record_and_save(self, bench, "awkward", [{"cmd": "click", "x": 5, "y": 5},
                                                             {"cmd": "hover", "x": 5, "y": 5}])
            self.assertTrue(bench.alive())

        scenario = scenarios / "awkward.scn"
        lines = scenario.read_text().splitlines()
        for line in ("# the text of element 1 is left out: a word in double quotes cannot hold a double quote, and "
                     "this one needs them",
                     'expect text 2 "# 1"',
                     'expect text 3 a"b',
                     "# the cursor at (5, 5) is left out: expected `expect cursor CURSOR`: CURSOR must be none, "
                     "uparrow, downarrow, hand or a cursor number, not '5000'",
                     "expect event 0x11100 0",
                     "expect help 0x5000"):
            self.assertIn(line, lines)
        # The command the page shows replays it.
        command = shlex.split(saved["run"])
        self.assertEqual(command, ["gaugebench", "run", module, *gauge, scenario.as_posix()])
        run = subprocess.run(["wine", GAUGEBENCH, *command[1:], "--out", str(folder / "out")],
                             capture_output=True, text=True, timeout=120)
        self.assertEqual(run.returncode, 0, f"{lines}\n{run.stdout}\n{run.stderr}")


class RecordOnAPanelOfNamesakes(unittest.TestCase):
    def test_only_the_first_of_two_gauges_of_one_name_gets_expect_text(self):
        folder = work_folder("record_on_a_panel_of_namesakes")
        for copy in ("Left.gau", "Right.gau"):
            shutil.copy(TEST_MODULES / "RecordingFixture.gau", folder / copy)
        panel = folder / "namesakes.panel"
        panel.write_text("panel 170 40\ngauge Left.gau RecordingFixture at 0 0\n"
                         "gauge Right.gau RecordingFixture at 90 0\n")
        with LiveBench(GAUGEBENCH, str(panel), extra=("--scenarios", str(folder / "scenarios"))) as bench:
            record_and_save(self, bench, "namesakes", [{"cmd": "click", "x": 95, "y": 5}])
        scenario = folder / "scenarios" / "namesakes.scn"
        lines = scenario.read_text().splitlines()
        self.assertEqual([line for line in lines if line.startswith("expect text")],
                         ['expect text RecordingFixture 2 "# 1"', 'expect text RecordingFixture 3 a"b'])
        run = subprocess.run(["wine", GAUGEBENCH, "run", str(panel), str(scenario), "--out", str(folder / "out")],
                             capture_output=True, text=True, timeout=120)
        self.assertEqual(run.returncode, 0, f"{lines}\n{run.stdout}\n{run.stderr}")


class StopRecording(unittest.TestCase):
    def test_what_follows_a_stop_is_not_recorded_and_the_session_is_saved_as_it_stood(self):
        folder = work_folder("stop_recording")
        with LiveBench(GAUGEBENCH, str(TEST_MODULES / "RecordingFixture.gau"),
                       extra=("--scenarios", str(folder / "scenarios"))) as bench:
            page = bench.connect()
            self.addCleanup(page.close)
            page.receive_until(is_frame)
            start_recording(self, page)
            # While a session is recorded, what would change its meaning waits.
            for command in ({"cmd": "rules", "text": ""}, {"cmd": "lighting", "night": True}):
                page.send(command)
                self.assertIn("stop the recording first" if command["cmd"] == "rules" else "scenarios run by day",
                              page.receive_until(is_type("error"))["message"])
            page.send({"cmd": "click", "x": 5, "y": 5})
            page.send({"cmd": "record", "on": False})
            page.receive_until(is_type("recorded"))
            # Every page is told: no longer recording, a session to save.
            page.receive_until(lambda m: is_type("status")(m) and not m["recording"] and m["saveable"])
            page.send({"cmd": "click", "x": 6, "y": 6})
            page.send({"cmd": "mark", "name": "late"})
            refused = page.receive_until(is_type("error"))
            self.assertIn("the recording has stopped", refused["message"])
            # A stopped session holds nothing back: the rules and the lighting change.
            page.send({"cmd": "rules", "text": ""})
            self.assertEqual(page.receive_until(lambda m: is_type("rules")(m) or is_type("error")(m))["type"], "rules")
            page.send({"cmd": "lighting", "night": True})
            page.receive_until(lambda m: is_type("status")(m) and m["night"])
            save(self, page, "stopped")
        lines = (folder / "scenarios" / "stopped.scn").read_text().splitlines()
        self.assertIn("click 5 5", lines)
        self.assertNotIn("click 6 6", lines)
        self.assertEqual(lines[-1], "# end of the recording")


if __name__ == "__main__":
    unittest.main(verbosity=2)
