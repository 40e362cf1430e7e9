"""The live bench's protocol without a browser: every hostile or malformed
message gets a clear error and the host keeps running; requests from pages
of other sites are refused; a hundred pages come and go without leaking."""
import http.client
import json
import os
import shutil
import sys
import threading
import time
import unittest
import urllib.request

from bench_paths import GAUGEBENCH, TEST_MODULES, module, work_folder
from live_client import HOST_FRAME_MS, Closed, LiveBench, Page, is_frame, is_type

DRAVON_RULE = "rule 0x10144 toggle 123"
HOST_FRAMES_PER_SECOND = 1000 / HOST_FRAME_MS
# A page's allowance of messages refills in message_burst / messages_per_second
# (bench/server/protocol.h: 400 at 200 a second), and the margin covers a loaded machine.
ALLOWANCE_REFILL_SECONDS = 400 / 200 + 0.5


def figures(bench):
    """The server's pages, and its process's open files and resident memory as Linux counts them."""
    with urllib.request.urlopen(bench.url + bench.with_token("figures"), timeout=10) as response:
        result = json.loads(response.read())
    pid = bench.process.pid
    result["files"] = len(os.listdir(f"/proc/{pid}/fd"))
    with open(f"/proc/{pid}/status") as status:
        rss = next(line for line in status if line.startswith("VmRSS:"))
    result["resident_bytes"] = int(rss.split()[1]) * 1024
    return result


def figures_with_pages(bench, pages, timeout=20):
    """The figures once the server counts `pages` pages open: pages that closed are gone from it."""
    deadline = time.monotonic() + timeout
    while True:
        result = figures(bench)
        if result["pages"] == pages:
            return result
        if time.monotonic() > deadline:
            raise AssertionError(f"the server still counts {result['pages']} pages open after {timeout} s, "
                                 f"not {pages}: {result}")
        time.sleep(0.05)


def request(bench, path, headers=None, method="GET"):
    connection = http.client.HTTPConnection(bench.host, bench.port, timeout=10)
    connection.request(method, path, headers=headers or {})
    response = connection.getresponse()
    body = response.read().decode(errors="replace")
    connection.close()
    return response.status, body


class LiveProtocol(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.bench = LiveBench(GAUGEBENCH, module("Dravon")).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.bench.__exit__(None, None, None)

    def page(self, **kwargs):
        page = self.bench.connect(**kwargs)
        self.addCleanup(page.close)
        return page

    def assert_host_answers(self, page):
        """The host still runs: a hover gets its answer."""
        page.send({"cmd": "hover", "x": 13, "y": 12})
        reply = page.receive_until(lambda m: is_type("hover")(m) and m["x"] == 13, timeout=20)
        self.assertEqual(reply["cursor"], "hand")

    def test_a_new_page_is_shown_the_gauge_and_its_frame(self):
        page = self.page()
        hello = page.receive_until(is_type("hello"))
        self.assertEqual(hello["gauge"], "Dravon")
        self.assertEqual((hello["width"], hello["height"]), (29, 26))
        frame = page.receive_until(is_frame)
        self.assertTrue(frame.png.startswith(b"\x89PNG"))

    def test_malformed_and_unknown_messages_get_an_error_and_the_host_goes_on(self):
        cases = [
            ("not json", "not JSON"),
            ("[1, 2]", "a JSON object with a \"cmd\" string"),
            ('{"cmd": 5}', "a JSON object with a \"cmd\" string"),
            ('{"x": 1}', "a JSON object with a \"cmd\" string"),
            ('{"cmd": "fly"}', "unknown command \"fly\"; the commands are set, click"),
            ('{"cmd": "click", "x": "a", "y": 1}', "`click` needs `x` to be a whole number"),
            ('{"cmd": "click", "x": 1}', "`click` needs `y`"),
            ('{"cmd": "click", "x": 1, "y": 2, "z": 3}', "`click` has no field \"z\""),
            ('{"cmd": "click", "x": 1e9, "y": 2}', "`click` needs `x` to be a whole number from -100000 to 100000"),
            ('{"cmd": "click", "x": 1, "y": 2, "button": "middle"}', "`button` to be \"left\" or \"right\""),
            ('{"cmd": "set", "var": -1, "value": 1}', "`set` needs `var` to be an identifier"),
            ('{"cmd": "set", "var": 4294967296, "value": 1}', "`set` needs `var` to be an identifier"),
            ('{"cmd": "set", "var": 123, "value": "lots"}', "`set` needs `value` to be a variable value"),
            ('{"cmd": "set", "var": 123, "value": 1e400}', "not JSON"),
            ('{"cmd": "failure", "key": 1, "on": "yes"}', "`on` to be true or false"),
            ('{"cmd": "save", "name": "../../evil"}', "`save` needs `name` to be a name"),
            ('{"cmd": "mark", "name": ""}', "`mark` needs `name` to be a name"),
            # The name becomes a file name; a Windows device's is none.
            ('{"cmd": "save", "name": "NUL"}', "not a Windows device's (nul, con, aux"),
            ('{"cmd": "mark", "name": "com1.x"}', "`mark` needs `name` to be a name"),
            ('{"cmd": "rules", "text": "' + "x" * 20000 + '"}', "a text of at most 16384 bytes"),
            ("[" * 5000 + "]" * 5000, "a JSON object"),
            ('{"cmd": "step"}', "`step` runs one frame while the host is paused"),
            ('{"cmd": "mark", "name": "m"}', "start recording first"),
            ('{"cmd": "save", "name": "s"}', "there is no recording to save"),
        ]
        page = self.page()
        for text, expected in cases:
            with self.subTest(message=text[:60]):
                page.send(text)
                reply = page.receive_until(is_type("error"))
                self.assertIn(expected, reply["message"])
        page.send_raw(b"\xff\xfe binary", opcode=2)
        self.assertIn("JSON text, not binary", page.receive_until(is_type("error"))["message"])
        self.assert_host_answers(page)
        # Text that is not UTF-8 breaks the WebSocket protocol itself: that page is closed (1007).
        broken = self.page()
        broken.send_raw(b'{"cmd": "\xff\xfe"}')
        with self.assertRaises(Closed) as closed:
            broken.receive_until(lambda m: False)
        self.assertEqual(closed.exception.code, 1007)
        self.assert_host_answers(page)

    def test_rules_text_with_a_bad_line_is_refused_line_by_line(self):
        page = self.page()
        page.send({"cmd": "rules", "text": "rule 0x10144 toggle 123\nclick 1 2\nrule 0x10144 frobnicate 5"})
        reply = page.receive_until(lambda m: is_type("rules")(m) and not m["ok"])
        lines = {error["line"] for error in reply["errors"]}
        self.assertEqual(lines, {2, 3})
        self.assert_host_answers(page)

    def test_a_message_beyond_the_bound_closes_that_page_only(self):
        watcher = self.page()
        watcher.receive_until(is_frame)
        page = self.page()
        page.send('{"cmd": "rules", "text": "' + "x" * 70000 + '"}')
        with self.assertRaises(Closed) as closed:
            page.receive_until(lambda m: False, timeout=10)
        self.assertEqual(closed.exception.code, 1009)  # message too big
        self.assert_host_answers(watcher)

    def test_a_flood_of_messages_is_cut_to_the_rate_and_the_host_goes_on(self):
        page = self.page()
        page.receive_until(is_type("hello"))
        # Moves get no reply, so the server reads them far faster than the
        # allowance refills, however loaded the machine: a flood of commands
        # that each get one is read at the pace of the replies, and under
        # heavy load that pace can fall near the rate itself.
        for _ in range(1500):
            page.send({"cmd": "move", "x": 0, "y": 0})
        reply = page.receive_until(is_type("error"), timeout=20)
        self.assertIn("too many messages", reply["message"])
        time.sleep(ALLOWANCE_REFILL_SECONDS)  # a real wait: the allowance refills with time
        self.assert_host_answers(page)

    def test_a_stream_of_sets_keeps_the_hosts_frame_rate(self):
        """A set brings the next frame forward only within the host's beat:
        a slider's stream of sets draws one frame a period, not one a set."""
        page = self.page()
        page.receive_until(is_frame)
        stop = threading.Event()

        def slide():
            value = 0
            while not stop.is_set():
                value ^= 1
                page.send({"cmd": "set", "var": 123, "value": value})
                time.sleep(0.01)  # 100 sets a second, within a page's allowance

        slider = threading.Thread(target=slide)
        slider.start()
        try:
            pictures = []  # (the host's frame, when it arrived)
            deadline = time.monotonic() + 3
            while time.monotonic() < deadline:
                pictures.append((page.receive_until(is_frame).frame, time.monotonic()))
        finally:
            stop.set()
            slider.join()
        (first, started), (last, ended) = pictures[0], pictures[-1]
        rate = (last - first) / (ended - started)
        self.assertGreater(len(pictures), 10, "the sets changed too few pictures to tell the frame rate")
        self.assertLess(rate, HOST_FRAMES_PER_SECOND * 1.25,
                        f"the host drew {rate:.1f} frames a second while a page set a variable 100 times a second")

    def test_requests_from_other_sites_are_refused(self):
        own = f"{self.bench.host}:{self.bench.port}"
        cases = [
            ({"Origin": "http://evil.example"}, None, 403),
            ({"Origin": f"http://{own}.evil.example"}, None, 403),
            ({"Origin": "null"}, None, 403),
            ({}, "evil.example", 403),
            ({}, f"127.0.0.1:{self.bench.port + 1}", 403),
            ({"Origin": f"http://{own}"}, None, 101),
            ({"Origin": f"http://localhost:{self.bench.port}"}, f"localhost:{self.bench.port}", 101),
        ]
        for headers, host, status in cases:
            with self.subTest(headers=headers, host=host):
                page = Page(self.bench.host, self.bench.port, origin=headers.get("Origin"), host_header=host)
                self.assertEqual(page.status, status, page.body)
                if status == 403:
                    self.assertIn("answers only its own pages", page.body.decode())
                else:
                    page.close()
        status, body = request(self.bench, "/", {"Host": "evil.example"})
        self.assertEqual(status, 403)
        status, body = request(self.bench, "/", {"Origin": "http://evil.example"})
        self.assertEqual(status, 403)

    def test_http_serves_the_page_and_nothing_else(self):
        cases = [
            ("GET", "/", 200, "<title>gaugebench live</title>"),
            ("GET", "/bench.js", 200, "ws://"),
            ("GET", "/bench.css", 200, "pixelated"),
            ("GET", "/../CMakeLists.txt", 404, "the bench has no"),
            ("GET", "/page/index.html", 404, "the bench has no"),
            ("GET", "/sound?path=..%5C..%5Cgaugebench.exe", 404, "no such sound file"),
            ("GET", "/sound?path=C:%5Cwindows%5Cwin.ini", 404, "no such sound file"),
            ("GET", "/sound?path=Sound%5Cmissing.wav", 404, "no such sound file"),
            ("POST", "/", 405, "GET requests only"),
        ]
        for method, path, status, text in cases:
            with self.subTest(path=path):
                got, body = request(self.bench, self.bench.with_token(path), method=method)
                self.assertEqual(got, status)
                self.assertIn(text, body)
        with urllib.request.urlopen(self.bench.url + self.bench.with_token("figures"), timeout=10) as response:
            self.assertEqual(json.loads(response.read())["host_running"], True)

    def test_a_hundred_pages_come_and_go_without_leaking(self):
        watcher = self.page()
        watcher.send({"cmd": "rules", "text": DRAVON_RULE})
        watcher.receive_until(is_type("rules"))

        def visit(index):
            page = self.bench.connect()
            page.receive_until(is_frame)
            if index % 3 == 0:
                page.sock.close()  # gone without a goodbye
            else:
                page.close()

        def wave(count):
            threads = [threading.Thread(target=visit, args=(i,)) for i in range(count)]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()

        wave(20)  # warm-up: the server's buffers reach their working size
        before = figures_with_pages(self.bench, 1)  # the watcher alone
        for _ in range(5):
            wave(20)
        after = figures_with_pages(self.bench, 1)
        print(f"figures before {before}, after 100 pages {after}", file=sys.stderr)
        self.assertEqual(after["pages"], before["pages"])
        self.assertLessEqual(after["files"], before["files"] + 5)
        self.assertLessEqual(after["resident_bytes"], before["resident_bytes"] + 4 * 1024 * 1024)
        # A page that closes stops nothing: the watcher's clicks still change the frame.
        watcher.send({"cmd": "click", "x": 13, "y": 12})
        watcher.receive_until(is_frame)
        self.assertTrue(self.bench.alive())


class HostProcessEnd(unittest.TestCase):
    def test_a_crash_is_reported_while_a_process_the_gauge_started_still_runs(self):
        # The helper the gauge starts lives on for 19 s after the gauge's host
        # process has ended, holding whatever it was handed.
        with LiveBench(GAUGEBENCH, str(TEST_MODULES / "stress" / "StressSpawningTrap.gau")) as bench:
            page = bench.connect()
            self.addCleanup(page.close)
            page.receive_until(is_type("hello"))
            page.send({"cmd": "set", "var": 9002, "value": "1e300"})
            crashed = page.receive_until(is_type("crashed"), timeout=10)
            self.assertIn("module trapped (undefined behaviour)", crashed["message"])
            page.send({"cmd": "hover", "x": 1, "y": 1})
            self.assertIn("the gauge is not running", page.receive_until(is_type("error"))["message"])
            self.assertTrue(bench.alive())

    def test_a_crash_in_any_module_of_a_panel_names_that_module(self):
        folder = work_folder("panel_crash")
        shutil.copy(module("Dravon"), folder / "Dravon.gau")
        shutil.copy(TEST_MODULES / "stress" / "StressTrap.gau", folder / "Trap.gau")
        (folder / "two.panel").write_text(
            "panel 80 40\nbackground #000000\ngauge Dravon.gau Dravon at 0 0\ngauge Trap.gau StressFixture at 40 0\n")
        with LiveBench(GAUGEBENCH, str(folder / "two.panel")) as bench:
            page = bench.connect()
            self.addCleanup(page.close)
            page.receive_until(is_type("hello"))
            page.send({"cmd": "set", "var": 9002, "value": "1e300"})
            crashed = page.receive_until(is_type("crashed"), timeout=10)
            self.assertRegex(crashed["message"], r"module trapped \(undefined behaviour\) at .* \(code at Trap\.gau\+0x")

    def test_a_module_that_hangs_or_dies_is_reported_in_the_bench_sentence(self):
        # The host process of the live bench keeps the watch of every command.
        hang = r"module did not return within 2 s at frame \d+ of the live session.* in "
        cases = [
            ("LoopUpdate", hang + r"the update routine of gauge \"Hostile\""),
            ("LoopInit", hang + r"the module init entry of Hostile\.gau"),
            ("Int3", r"module crashed \(breakpoint\) at .* in the update routine of gauge \"Hostile\" "
                     r"\(code at Hostile\.gau\+0x[0-9A-F]+, .*hostile_update"),
        ]
        for fault, report in cases:
            with self.subTest(fault=fault):
                folder = work_folder("hostile_" + fault)
                for suffix in (".gau", ".map"):
                    shutil.copy(TEST_MODULES / "hostile_modules" / ("Hostile" + fault + suffix),
                                folder / ("Hostile" + suffix))
                with LiveBench(GAUGEBENCH, str(folder / "Hostile.gau"), extra=("--timeout", "2")) as bench:
                    page = bench.connect()
                    self.addCleanup(page.close)
                    crashed = page.receive_until(is_type("crashed"), timeout=40)
                    self.assertRegex(crashed["message"], report)
                    self.assertTrue(bench.alive())


if __name__ == "__main__":
    unittest.main(verbosity=2)
