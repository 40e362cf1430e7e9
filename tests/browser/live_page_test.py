"""The live bench's page in a real browser (headless Chromium, Selenium)
against `gaugebench serve` on the real modules: the demo panel clicked,
dragged, its variables and failures changed; a module rebuilt, replaced by
a bad file, crashing; a session recorded and replayed by `gaugebench run`."""
import os
import shlex
import shutil
import base64
import subprocess
import sys
import threading
import time
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

from bench_paths import GAUGEBENCH, TEST_MODULES, module, work_folder
from browser import chromium
from demo_panel import BRENLOW, DRAVON, DRAVON_SCALE, PANEL, QUELLAN, QUELLAN_DISPLAYS, RULES, on_switch
from live_client import LiveBench, decode_runs, is_frame, keep_moving_the_handle

ZOOM = 2
PICTURES = os.environ.get("LIVE_PAGE_PICTURES")  # where the screenshots for the README go, if set


class PageTest(unittest.TestCase):
    """A browser on a page of one running bench."""

    bench_args = ()

    def open_page(self, bench):
        self.driver = chromium()
        self.addCleanup(self.driver.quit)
        self.driver.get(bench.url)
        self.wait_for(lambda: self.js("return liveBench.framesShown") > 0, "the first frame")

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def wait_for(self, condition, what, timeout=15):
        try:
            return WebDriverWait(self.driver, timeout, poll_frequency=0.05).until(lambda _: condition())
        except Exception:
            self.fail(f"waited {timeout} s for {what}; the page says: "
                      f"{self.js('return document.body.innerText')[:1500]}")

    def pixels(self, left, top, width, height):
        """The canvas's pixels in panel coordinates, as [r, g, b] rows."""
        return self.js("""
            const [x, y, w, h] = arguments;
            const data = document.getElementById('panel').getContext('2d').getImageData(x, y, w, h).data;
            const rows = [];
            for (let j = 0; j < h; ++j) {
              const row = [];
              for (let i = 0; i < w; ++i) { const k = 4 * (j * w + i); row.push([data[k], data[k+1], data[k+2]]); }
              rows.push(row);
            }
            return rows;""", left, top, width, height)

    def pixel(self, x, y):
        return tuple(self.pixels(x, y, 1, 1)[0][0])

    def frame(self):
        return self.js("return liveBench.frame")

    def wait_for_new_frame(self, after, what):
        self.wait_for(lambda: self.frame() > after, what)

    def assert_no_new_frame(self, shown, seconds, what):
        """Watches the page for `seconds`: the picture of frame `shown` stays, else the test fails at once."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.assertEqual(self.frame(), shown, what)
            time.sleep(0.02)
        self.assertEqual(self.frame(), shown, what)

    def round_trip(self):
        """Returns once the bench has answered a question the page sent after everything it sent
        before, and the page has drawn every picture it was sent until then."""
        self.questions = getattr(self, "questions", 0) + 1
        far = -1000 - self.questions  # a point no gauge covers, different each time
        self.js("send({cmd: 'hover', x: arguments[0], y: arguments[0]})", far)
        self.wait_for(lambda: f"pointer ({far}, {far})" in self.js("return document.getElementById('hover-info').textContent"),
                      "the bench's answer to a question")
        self.wait_for(lambda: self.js("return liveBench.framesShown + liveBench.framesDropped === liveBench.framesReceived"),
                      "the page to draw the pictures it was sent")

    def set_paused(self, paused):
        if self.js("return liveBench.paused") != paused:
            self.driver.find_element(By.ID, "pause").click()
        self.wait_for(lambda: self.js("return liveBench.paused") == paused,
                      "the host to pause" if paused else "the host to run again")

    def settle(self):
        """Makes what the page shows what the changes sent so far drew: the host pauses, runs one
        frame after them, the page draws its picture, and the host runs on."""
        self.set_paused(True)
        self.driver.find_element(By.ID, "step").click()
        self.round_trip()
        self.set_paused(False)

    def measure_host_frames(self, clicks=3):
        """This machine's pace now, from clicks on the switch, each shown at the next host frame:
        seconds per host frame (a picture carries the host's frame count) and the slowest click to
        its picture."""
        self.round_trip()
        seen = []
        for _ in range(clicks):
            before, sent = self.frame(), time.monotonic()
            self.click_at(*on_switch())
            self.wait_for_new_frame(before, "the switch's picture after a click")
            seen.append((time.monotonic(), self.frame(), time.monotonic() - sent))
        (first_time, first_frame, _), (last_time, last_frame, _) = seen[0], seen[-1]
        period = (last_time - first_time) / max(last_frame - first_frame, 1)
        return period, max(latency for _, _, latency in seen)

    def canvas_offset(self, x, y):
        """Selenium's offset from the canvas's centre for panel pixel (x, y)."""
        canvas = self.driver.find_element(By.ID, "panel")
        size = canvas.size
        return (x * ZOOM + ZOOM // 2 - size["width"] // 2, y * ZOOM + ZOOM // 2 - size["height"] // 2)

    def click_at(self, x, y):
        canvas = self.driver.find_element(By.ID, "panel")
        ActionChains(self.driver).move_to_element_with_offset(canvas, *self.canvas_offset(x, y)).click().perform()

    def drag(self, x1, y1, x2, y2, steps=8):
        canvas = self.driver.find_element(By.ID, "panel")
        chain = ActionChains(self.driver).move_to_element_with_offset(canvas, *self.canvas_offset(x1, y1)).click_and_hold()
        for i in range(1, steps + 1):
            chain.move_to_element_with_offset(canvas, *self.canvas_offset(x1 + (x2 - x1) * i // steps,
                                                                          y1 + (y2 - y1) * i // steps))
        chain.release().perform()

    def var_value(self, var):
        return self.js("const r = document.querySelector(`#vars tr[data-var='${arguments[0]}']`);"
                       "return r ? r.dataset.value : null;", var)

    def set_var(self, var, value):
        self.wait_for(lambda: self.var_value(var) is not None, f"variable {var} in the list")
        field = self.driver.find_element(By.CSS_SELECTOR, f"#vars tr[data-var='{var}'] .var-value")
        field.click()
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(str(value), Keys.ENTER)

    def logged(self, event):
        return self.js("return document.querySelectorAll(`#events tr[data-event='${arguments[0]}']`).length", event)

    def notice(self):
        return self.js("const n = document.getElementById('notice'); return n.hidden ? '' : n.innerText;")

    def screenshot(self, name):
        if PICTURES:
            self.driver.save_screenshot(os.path.join(PICTURES, name))


# In the page: how many pixels of the canvas differ from the PNG given in base64.
SAME_AS_PICTURE = """
const [png, done] = arguments;
const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
createImageBitmap(new Blob([bytes], { type: "image/png" })).then((bitmap) => {
  const canvas = document.getElementById('panel');
  const reference = document.createElement('canvas');
  [reference.width, reference.height] = [bitmap.width, bitmap.height];
  reference.getContext('2d').drawImage(bitmap, 0, 0);
  if (canvas.width !== bitmap.width || canvas.height !== bitmap.height) return done(-1);
  const want = reference.getContext('2d').getImageData(0, 0, bitmap.width, bitmap.height).data;
  const have = canvas.getContext('2d').getImageData(0, 0, bitmap.width, bitmap.height).data;
  let differing = 0;
  for (let i = 0; i < want.length; i += 4) {
    if (want[i] !== have[i] || want[i + 1] !== have[i + 1] || want[i + 2] !== have[i + 2]) differing += 1;
  }
  done(differing);
});
"""


def red_pixels(rows):
    return sum(1 for row in rows for r, g, b in row if r > 150 and g < 90 and b < 90)


class DemoPanel(PageTest):
    """The demo panel with its rules, as the README serves it."""

    @classmethod
    def setUpClass(cls):
        cls.bench = LiveBench(GAUGEBENCH, str(PANEL), extra=("--event-rules", str(RULES))).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.bench.__exit__(None, None, None)

    def setUp(self):
        self.open_page(self.bench)

    def test_clicking_the_autothrottle_switch_logs_its_event_and_moves_the_lever(self):
        switch = lambda: self.pixels(DRAVON[0], DRAVON[1], 29 * DRAVON_SCALE, 26 * DRAVON_SCALE)
        before_switch, before_events, before_frame = switch(), self.logged("0x10144"), self.frame()
        self.click_at(*on_switch())
        self.wait_for(lambda: self.logged("0x10144") > before_events, "the event in the log")
        self.wait_for(lambda: switch() != before_switch, "the lever to move")
        row = self.js("return document.querySelector(\"#events tr[data-event='0x10144']\").innerText")
        self.assertIn("Dravon", row)
        self.assertIn("mouse record 1 (child)", row)
        self.assertGreater(self.frame(), before_frame)
        self.screenshot("live-bench.png")

    def test_dragging_the_spoiler_handle_makes_it_follow(self):
        column = lambda: self.pixels(BRENLOW[0] + 10, BRENLOW[1], 60, 227)
        self.click_at(BRENLOW[0] + 40, BRENLOW[1])  # the top row: position 0
        self.wait_for(lambda: self.var_value(325) == "0", "the handle at the top")
        self.settle()
        top = column()
        self.drag(BRENLOW[0] + 40, BRENLOW[1] + 5, BRENLOW[0] + 40, BRENLOW[1] + 200)
        self.wait_for(lambda: float(self.var_value(325)) > 13000, "the handle position to follow the drag")
        self.wait_for(lambda: column() != top, "the handle to be drawn lower")
        self.assertGreater(self.logged("0x100FA"), 2)  # every step of the drag sent its position

    def test_changing_a_variable_changes_the_autopilot_display(self):
        display = lambda: self.pixels(QUELLAN[0] + 180, QUELLAN[1] + 25, 90, 45)  # IAS / MACH
        self.set_var(116, 0)
        self.wait_for(lambda: self.var_value(116) == "0", "airspeed 0")
        self.settle()
        before = display()
        self.set_var(116, 250)
        self.wait_for(lambda: self.var_value(116) == "250", "the typed airspeed in the host")
        self.wait_for(lambda: display() != before, "the airspeed display to change")

    def test_failure_20_darkens_the_autopilot_displays(self):
        displays = lambda: self.pixels(QUELLAN[0] + QUELLAN_DISPLAYS[0], QUELLAN[1] + QUELLAN_DISPLAYS[1],
                                       QUELLAN_DISPLAYS[2] - QUELLAN_DISPLAYS[0], QUELLAN_DISPLAYS[3] - QUELLAN_DISPLAYS[1])
        box = self.driver.find_element(By.CSS_SELECTOR, "#failures input[data-failure='20']")
        self.assertGreater(red_pixels(displays()), 200)
        box.click()
        try:
            self.wait_for(lambda: red_pixels(displays()) == 0, "the displays to go dark")
            self.screenshot("live-bench-failure.png")
        finally:
            box = self.driver.find_element(By.CSS_SELECTOR, "#failures input[data-failure='20']")
            if box.is_selected():
                box.click()
        self.wait_for(lambda: red_pixels(displays()) > 200, "the displays to light again")

    def test_hovering_shows_the_areas_cursor_and_help_id(self):
        canvas = self.driver.find_element(By.ID, "panel")
        ActionChains(self.driver).move_to_element_with_offset(canvas, *self.canvas_offset(*on_switch())).perform()
        info = lambda: self.js("return document.getElementById('hover-info').dataset")
        self.wait_for(lambda: info().get("help") == "0xA439", "the switch's help id")
        self.assertEqual(info()["cursor"], "hand")
        self.assertEqual(canvas.value_of_css_property("cursor"), "pointer")

    def test_night_lighting_darkens_the_panel(self):
        spot = (QUELLAN[0] + 20, QUELLAN[1] + 200)  # the panel's face
        day = self.pixel(*spot)
        self.driver.find_element(By.ID, "night").click()
        try:
            self.wait_for(lambda: sum(self.pixel(*spot)) < sum(day) * 0.6, "the face to darken")
        finally:
            self.driver.find_element(By.ID, "night").click()
        self.wait_for(lambda: self.pixel(*spot) == day, "daylight again")

    def test_the_sound_gauges_calls_are_shown_and_played(self):
        self.driver.find_element(By.ID, "sound-on").click()
        self.set_var(584, 1)  # slot 13, a one-shot
        self.wait_for(lambda: "play" in self.js("return document.getElementById('sound-calls').innerText"),
                      "the play call in the sound list")
        self.wait_for(lambda: self.js("return liveBench.sounds.size + liveBench.buffers.size") > 0,
                      "the page fetching the sound to play")
        self.set_var(584, 0)

    def test_the_canvas_is_the_hosts_picture_after_partial_and_skipped_pictures(self):
        # The handle moves every host frame; the page's main thread is held
        # up now and then, so that pictures pile up and the page draws the
        # newest of them at once. A second page opens while it moves.
        mover = self.bench.connect()
        stop = threading.Event()
        moving = threading.Thread(target=keep_moving_the_handle, args=(mover, stop))
        moving.start()
        late = None
        try:
            for _ in range(6):
                self.js("const until = performance.now() + 300; while (performance.now() < until) {}")
                time.sleep(0.2)
            late = chromium()
            late.get(self.bench.url)
            WebDriverWait(late, 30, poll_frequency=0.05).until(lambda d: d.execute_script("return liveBench.framesShown") > 2)
        finally:
            stop.set()
            moving.join()
            mover.close()
        try:
            self.set_paused(True)
            reference = self.bench.connect()
            host = reference.receive_until(is_frame)
            reference.close()
            self.assertTrue(host.whole)
            for driver, who in ((self.driver, "the page there from the start"), (late, "the page that opened late")):
                WebDriverWait(driver, 15, poll_frequency=0.05).until(
                    lambda d: d.execute_script("return liveBench.picture") == host.number)
                differing = driver.execute_async_script(SAME_AS_PICTURE, base64.b64encode(host.png).decode())
                self.assertEqual(differing, 0, f"{who}: pixels differ from the host's picture {host.number}")
                self.assertEqual(driver.execute_script("return liveBench.redraws"), 0,
                                 f"{who} was sent regions to draw on a picture it did not have")
            partial, dropped = self.js("return [liveBench.framesPartial, liveBench.framesDropped]")
            self.assertGreater(partial, 20, "the page drew partial pictures")
            self.assertGreater(dropped, 0, "the held-up page drew the newest of the pictures that piled up")
        finally:
            if late:
                late.quit()
            self.set_paused(False)

    def test_runs_of_pixels_are_drawn_as_the_bench_writes_them(self):
        decode = "const [runs, w, h] = arguments; return Array.from(decodeRuns(Uint8Array.from(runs), w, h).data);"
        good = [
            ("a run that goes on into the next row", bytes([2, 1, 2, 3, 0, 4, 5, 6]), 2, 2),
            ("the longest run, then one pixel", bytes([255, 9, 8, 7, 0, 1, 1, 1]), 257, 1),
            ("runs of one pixel each", bytes([0, 10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90]), 1, 3),
        ]
        for what, runs, w, h in good:
            with self.subTest(what):
                rgb = decode_runs(runs, w, h)
                rgba = [v for i in range(0, len(rgb), 3) for v in (*rgb[i:i + 3], 255)]
                self.assertEqual(self.js(decode, list(runs), w, h), rgba)
        refuse = "const [runs, w, h] = arguments; try { decodeRuns(Uint8Array.from(runs), w, h); return 'decoded'; } " \
                 "catch (failed) { return failed.message; }"
        bad = [
            ("cut short within a run", bytes([0, 1, 2]), 1, 1, "cut short"),
            ("more pixels than the region", bytes([1, 1, 2, 3]), 1, 1, "beyond their region"),
            ("fewer pixels than the region", bytes([0, 1, 2, 3]), 2, 1, "short of their region"),
        ]
        for what, runs, w, h, said in bad:
            with self.subTest(what):
                self.assertIn(said, self.js(refuse, list(runs), w, h))

    def test_pause_and_step_run_one_frame_at_a_time(self):
        period, latency = self.measure_host_frames()
        # Long enough for a running host to run ten frames and for the page to show the last.
        watch = 10 * period + 2 * latency
        self.set_paused(True)
        self.round_trip()
        frame = self.frame()
        self.click_at(*on_switch())  # changes the picture at the next frame
        self.assert_no_new_frame(frame, watch, f"a frame ran while paused (watched {watch:.2f} s)")
        self.driver.find_element(By.ID, "step").click()
        self.wait_for_new_frame(frame, "the stepped frame")
        stepped = self.frame()
        self.click_at(*on_switch())
        self.assert_no_new_frame(stepped, watch, f"paused again after the one frame (watched {watch:.2f} s)")
        self.driver.find_element(By.ID, "step").click()
        self.wait_for_new_frame(stepped, "the second stepped frame")
        # The host's own count: between the two steps it ran no frame of its own.
        self.assertEqual(self.frame(), stepped + 1)
        self.set_paused(False)
        running = self.frame()
        self.click_at(*on_switch())
        self.wait_for_new_frame(running, "a frame of the running host")

    def test_the_panel_is_drawn_crisp_at_every_zoom(self):
        canvas = self.driver.find_element(By.ID, "panel")
        self.assertEqual(canvas.value_of_css_property("image-rendering"), "pixelated")
        self.assertEqual(self.js("return [liveBench.width, liveBench.height]"), [480, 250])
        self.assertEqual(canvas.size["width"], 480 * ZOOM)


class ModuleFile(PageTest):
    """A module in a folder of its own, replaced while it is served."""

    def serve(self, source, name, *extra):
        folder = work_folder(self.id().split(".")[-1])
        path = folder / name
        shutil.copy(source, path)
        bench = LiveBench(GAUGEBENCH, str(path), extra=("--scenarios", str(folder / "scenarios"), *extra)).__enter__()
        self.addCleanup(bench.__exit__, None, None, None)
        self.open_page(bench)
        return folder, path, bench

    def replace(self, path, source):
        time.sleep(1.1)  # a new modification time, even on a coarse clock
        shutil.copy(source, path.with_suffix(".new"))
        os.replace(path.with_suffix(".new"), path)

    def test_a_rebuilt_module_is_reloaded_and_a_bad_file_is_refused(self):
        folder, path, bench = self.serve(module("Dravon"), "Dravon.gau", "--event-rules", str(RULES))
        first_time = self.js("return document.getElementById('file-time').textContent")
        self.set_var(123, 1)
        self.replace(path, module("Dravon"))
        self.wait_for(lambda: "reloaded" in self.notice(), "the page to say reloaded")
        self.assertIn(str(path), self.notice())
        self.assertNotEqual(self.js("return document.getElementById('file-time').textContent"), first_time)
        self.assertEqual(self.var_value(123), "1")  # the same variables
        # A file that is not a good module: check's findings, the old one runs on.
        self.replace(path, TEST_MODULES / "BrokenUnbalancedMouse.gau")
        self.wait_for(lambda: "is not a good gauge module" in self.notice(), "the refusal")
        self.assertIn("keeps running", self.notice())
        self.assertIn("error [", self.notice())
        self.screenshot("live-bench-refused.png")
        before = self.logged("0x10144")
        self.click_at(13, 12)
        self.wait_for(lambda: self.logged("0x10144") > before, "the old module to answer a click")

    def test_a_crash_is_reported_in_the_page_and_the_next_file_is_served(self):
        folder, path, bench = self.serve(TEST_MODULES / "stress" / "StressTrap.gau", "Trap.gau")
        self.set_var(9002, "1e300")
        self.wait_for(lambda: "module trapped (undefined behaviour) at frame" in self.notice(), "the crash report")
        self.assertRegex(self.notice(), r"module trapped \(undefined behaviour\) at frame \d+ of the live session "
                                        r"during \w+ in the .* \(code at Trap\.gau\+0x[0-9A-F]+")
        self.assertTrue(bench.alive())
        self.replace(path, module("Dravon"))
        self.wait_for(lambda: "Dravon" in self.js("return document.getElementById('gauge-name').textContent"),
                      "the new file to be served")
        self.assertEqual(self.var_value(9002), "1e+300")  # the variables were given again

    def test_a_recorded_session_replays_to_a_pass(self):
        # A blank in the module's name: the command the page shows quotes it for the shell.
        folder, path, bench = self.serve(module("Dravon"), "My Dravon.gau", "--event-rules", str(RULES))
        self.driver.find_element(By.ID, "record").click()
        self.wait_for(lambda: self.js("return liveBench.recording"), "the recording to start")
        clicks = self.logged("0x10144")
        self.click_at(13, 12)
        self.wait_for(lambda: self.logged("0x10144") > clicks, "the click's event")
        mark = self.driver.find_element(By.ID, "mark-name")
        mark.clear()
        mark.send_keys("armed")
        self.driver.find_element(By.ID, "mark").click()
        self.wait_for(lambda: "marked armed" in self.js("return document.getElementById('record-state').innerText"),
                      "the first mark")
        self.click_at(13, 12)
        self.drag(2, 2, 20, 20)
        canvas = self.driver.find_element(By.ID, "panel")
        ActionChains(self.driver).move_to_element_with_offset(canvas, *self.canvas_offset(13, 12)).perform()
        self.wait_for(lambda: self.js("return document.getElementById('hover-info').dataset.help") == "0xA439",
                      "the hover's answer over the switch")
        mark.clear()
        mark.send_keys("disarmed")
        self.driver.find_element(By.ID, "mark").click()
        self.wait_for(lambda: "marked disarmed" in self.js("return document.getElementById('record-state').innerText"),
                      "the second mark")
        # Stopped: the button offers to record again, and the stopped session can still be saved.
        record = self.driver.find_element(By.ID, "record")
        self.assertEqual(record.text, "■ Stop recording")
        record.click()
        self.wait_for(lambda: not self.js("return liveBench.recording"), "the recording to stop")
        self.wait_for(lambda: record.text == "● Record", "the button to read Record again")
        self.assertIn("stopped", self.js("return document.getElementById('record-state').innerText"))
        self.assertFalse(self.driver.find_element(By.ID, "mark").is_enabled())
        self.assertTrue(self.driver.find_element(By.ID, "save").is_enabled())
        name = self.driver.find_element(By.ID, "save-name")
        name.clear()
        name.send_keys("clicked")
        self.driver.find_element(By.ID, "save").click()
        self.wait_for(lambda: "saved" in self.js("return document.getElementById('saved').innerText"), "the save")
        scenario = folder / "scenarios" / "clicked.scn"
        text = scenario.read_text()
        for line in ("rule 0x10144 toggle 123", "snapshot armed", "expect snapshot armed",
                     "expect event 0x10144 0", "expect var 123 1", "expect cursor hand", "expect help 0xA439"):
            self.assertIn(line, text)
        # A press and its release in one host frame are a click; when the
        # browser's two events straddle a frame (a loaded machine), the
        # recording says so, as a hold of that many frames.
        self.assertRegex(text, r"(?m)^(click 13 12|hold 13 12 \d+)$")
        self.assertTrue((folder / "references" / "clicked" / "armed.png").exists())
        # The command the page shows replays it, read as a shell reads it.
        shown = self.js("return document.getElementById('saved').innerText")
        command = shlex.split(shown.split("replay: ", 1)[1])
        self.assertEqual(command, ["gaugebench", "run", str(path), scenario.as_posix()])
        run = subprocess.run(["wine", GAUGEBENCH, *command[1:], "--out", str(folder / "out")],
                             capture_output=True, text=True, timeout=120)
        self.assertEqual(run.returncode, 0, f"{text}\n{run.stdout}\n{run.stderr}")
        self.assertIn("expectations passed", run.stdout)


if __name__ == "__main__":
    unittest.main(verbosity=2)
