"""The live page's Debug action, as CI runs it: headless Chromium presses
Debug on the flaps lever's page, i686-w64-mingw32-gdb in batch mode attaches
with the command the page shows, a click on the page stops it in the lever's
mouse function, the page says it is stopped in the debugger (its frames
stand still, and no hang is reported), gdb lets it go and the frames go on;
End debugging restarts the host without the debugger. Without gdb the page
names the package to install. The figures printed: the time from the
Debug action to ready-to-attach, and the stop's and the ends' times."""
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

from selenium.webdriver.common.by import By

from bench_paths import GAUGEBENCH, TEST_MODULES, work_folder
from debug_session_test import bench_exit_code
from live_client import LiveBench, is_type
from live_page_test import PageTest

FLAPS = os.environ.get("FLAPS", "build/examples/flaps/dist/Flaps.gau")
# A click in the lever's slot, 40 pixels down: the mouse function bounds it to 38..150, detent 0.
CLICK = (32, 40)
GDB_SECONDS = 120
# The host's hang watch, and how long the debugger holds the gauge: longer
# than that, and twenty frame periods and more.
HANG_SECONDS = 1
HELD_SECONDS = 1.5

# gdb's commands after the page's start-up commands: stop in the mouse
# function, say so, show the locals, wait for the test's word, step with a
# pause longer than the hang watch's limit (stepping lets the host's threads
# run between the stops, its hang watch among them), go on.
GDB_COMMANDS = """break flaps_mouse_cb
continue
python print("stopped in the mouse function", flush=True)
info locals
python
import os, time
while not os.path.exists({release!r}):
    time.sleep(0.05)
end
python __import__("time").sleep({pause})
next
python __import__("time").sleep({pause})
next
python __import__("time").sleep({pause})
next
delete
continue
"""


def figure(what, seconds):
    print(f"figure: {what}: {seconds:.2f} s", flush=True)


class PageDebugsItsGauge(PageTest):
    def setUp(self):
        self.folder = work_folder("live_debug_page")
        self.bench = LiveBench(GAUGEBENCH, FLAPS, ("--timeout", str(HANG_SECONDS)), cwd=str(self.folder)).__enter__()
        self.addCleanup(self.bench.__exit__, None, None, None)
        self.open_page(self.bench)

    def debugger(self):
        return self.js("return liveBench.debugger || {}")

    def wait_for_state(self, state, what, timeout=60, **more):
        self.wait_for(lambda: self.debugger().get("state") == state and
                      all(check(self.debugger().get(key)) for key, check in more.items()), what, timeout)

    def host_frame(self):
        return self.js("return liveBench.hostFrame")

    def wait_for_frames(self, after, what, timeout=30):
        self.wait_for(lambda: self.host_frame() > after + 3, what, timeout)

    def test_the_page_debugs_the_flaps_mouse_function(self):
        debug = self.driver.find_element(By.ID, "debug")
        self.assertEqual(debug.text, "Debug")
        pressed = time.monotonic()
        debug.click()
        self.wait_for_state("waiting", "the host process to wait for the debugger")
        figure("Debug pressed to the page showing how to attach", time.monotonic() - pressed)
        attach = self.debugger()["attach"]
        figure("the server's debug action to ready-to-attach", attach["seconds"])
        shown = self.driver.find_element(By.ID, "debug-command").text
        self.assertEqual(shown, attach["command"])
        self.assertRegex(shown, r"^i686-w64-mingw32-gdb -q -x \S+start\.gdb$")
        self.assertIn(attach["socket"], self.driver.find_element(By.ID, "debug-commands").text)
        self.assertEqual(debug.text, "End debugging")

        release = self.folder / "release"
        commands = self.folder / "commands.gdb"
        commands.write_text(GDB_COMMANDS.format(release=str(release), pause=HANG_SECONDS + 1))
        output = self.folder / "gdb.out"
        gdb = subprocess.Popen(shown.split() + ["-batch", "-x", str(commands)], stdin=subprocess.DEVNULL,
                               stdout=output.open("w"), stderr=subprocess.STDOUT)
        self.addCleanup(lambda: gdb.poll() is None and gdb.kill())
        self.addCleanup(release.touch)  # a gdb left waiting goes on, and ends with the session
        # The socket took this debugger and takes no other.
        self.wait_for_state("running", "the bench to run under the debugger")
        self.assertFalse(os.path.exists(attach["socket"]))
        with self.assertRaises(OSError, msg="a second debugger attached"):
            socket.socket(socket.AF_UNIX).connect(attach["socket"])
        self.wait_for_frames(self.host_frame(), "the gauge's frames under the debugger")

        stops = self.debugger()["stops"]
        clicked = time.monotonic()
        self.click_at(*CLICK)
        self.wait_for_state("stopped", "the page to say the debugger stopped the gauge", stops=lambda n: n > stops)
        figure("the click to the page saying stopped", time.monotonic() - clicked)
        self.assertEqual(self.driver.find_element(By.ID, "run-state").text, "stopped in the debugger")
        self.assertIn("SIGTRAP", self.driver.find_element(By.ID, "debug-message").text)
        self.wait_for(lambda: "stopped in the mouse function" in output.read_text(), "gdb to stop in the mouse function",
                      GDB_SECONDS)
        held = self.host_frame()
        deadline = time.monotonic() + HELD_SECONDS
        while time.monotonic() < deadline:
            self.assertEqual(self.host_frame(), held, "a frame ran while the debugger held the host")
            time.sleep(0.02)
        page_text = self.js("return document.body.innerText")
        self.assertNotIn("did not return", page_text, "the stop was reported as a hang")
        self.assertNotIn("crashed", page_text)
        gdb_said = output.read_text()
        self.assertRegex(gdb_said, r"flaps_mouse_cb \(point=0x[0-9a-f]+\) at .*flaps\.cpp:\d+")
        self.assertRegex(gdb_said, r"\by = 40\b")
        self.assertRegex(gdb_said, r"\bdetent = 0\b")

        released = time.monotonic()
        release.touch()
        self.wait_for_frames(held, "the frames to go on after the debugger let the gauge go")
        figure("the test's word to gdb (three steps after pauses, continue) to the frames going on",
               time.monotonic() - released)
        self.wait_for_state("running", "the page to say the gauge runs again")
        self.assertNotIn("did not return", self.js("return document.body.innerText"), "the steps were called a hang")
        self.assertNotEqual(self.driver.find_element(By.ID, "run-state").text, "stopped in the debugger")

        ended = time.monotonic()
        debug.click()
        self.wait_for_state("off", "the page to say the debugging session ended", debugging=lambda on: on is False)
        self.wait_for(lambda: self.js("return liveBench.framesReceived") > 0 and self.host_frame() > 3 and
                      self.driver.find_element(By.ID, "debug").text == "Debug", "the gauge to run without the debugger")
        first = self.host_frame()
        self.wait_for_frames(first, "the frames of the host without the debugger")
        figure("End debugging to the frames of the host without it", time.monotonic() - ended)
        self.assertIsNotNone(gdb.wait(timeout=GDB_SECONDS), "gdb did not end with the session")


class CrashUnderTheDebugger(unittest.TestCase):
    """Over the WebSocket, as a page speaks: a crash stops the debugger at
    the faulting line; let go, it is the bench's crash report, as without
    the debugger."""

    def test_a_crash_stops_in_the_debugger_and_is_reported_when_let_go(self):
        folder = work_folder("live_debug_crash")
        bench = LiveBench(GAUGEBENCH, str(TEST_MODULES / "debug" / "CrashFixture.gau"), cwd=str(folder)).__enter__()
        self.addCleanup(bench.__exit__, None, None, None)
        page = bench.connect()
        page.receive_until(is_type("status"), 30)
        page.send({"cmd": "debug", "on": True})
        waiting = page.receive_until(lambda m: is_type("debugger")(m) and m["state"] == "waiting", 60)
        output = folder / "gdb.out"
        gdb = subprocess.Popen(waiting["attach"]["command"].split() +
                               ["-batch", "-ex", "continue", "-ex", "info locals", "-ex", "continue"],
                               stdin=subprocess.DEVNULL, stdout=output.open("w"), stderr=subprocess.STDOUT)
        self.addCleanup(lambda: gdb.poll() is None and gdb.kill())
        page.receive_until(lambda m: is_type("debugger")(m) and m["state"] == "running", 60)
        page.receive_until(is_type("status"), 60)
        page.send({"cmd": "click", "x": 5, "y": 7})
        stopped = page.receive_until(lambda m: is_type("debugger")(m) and m["state"] == "stopped" and
                                     "SIGSEGV" in m["message"], 60)
        self.assertIn("stopped in the debugger", stopped["message"])
        crashed = page.receive_until(is_type("crashed"), GDB_SECONDS)
        self.assertIn("crash_mouse_cb", crashed["message"])
        self.assertEqual(crashed["exit_code"], bench_exit_code("exit_module_crashed"))
        self.assertIsNotNone(gdb.wait(timeout=GDB_SECONDS))
        said = output.read_text()
        self.assertIn("SIGSEGV", said)
        self.assertRegex(said, r"height = 21")


# Stands in for the session's launcher: before starting the real one, it
# connects to the bench's link port as an impostor would, with a wrong token
# and with none, and writes what the bench did with each to FINDINGS.
IMPOSTOR_LAUNCHER = """#!/usr/bin/env python3
import json, os, socket, sys
port = int(os.environ[{variable!r}].split()[0])
findings = {{}}
for name, proof in (("wrong token", b"0123456789abcdef0123456789abcdef\\n"), ("no token", b"\\n")):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=10) as impostor:
            impostor.sendall(proof)
            said = impostor.recv(65536)
            findings[name] = "closed" if said == b"" else "heard: " + said[:80].decode(errors="replace")
    except socket.timeout:
        findings[name] = "kept open"
    except ConnectionResetError:
        findings[name] = "closed"
    except OSError as failed:
        findings[name] = "no link to try: " + str(failed)
with open({findings!r}, "w") as out:
    json.dump(findings, out)
os.execv(sys.executable, [sys.executable, {launcher!r}, *sys.argv[1:]])
"""


class AnImpostorOnTheLink(unittest.TestCase):
    """Another local program connecting to the port the bench listens on for
    the debugging session's link is closed unheard, and the real session goes
    on."""

    def test_a_connection_without_the_token_is_refused_and_the_session_goes_on(self):
        folder = work_folder("live_debug_impostor")
        bench_folder = folder / "bench"
        dist = Path(GAUGEBENCH).parent
        shutil.copytree(dist / "page", bench_folder / "page")
        shutil.copy(GAUGEBENCH, bench_folder)
        shutil.copy(dist / "gaugebench_hook.gdb", bench_folder)
        findings = folder / "impostor.json"
        launcher = bench_folder / "gaugebench_debug.py"
        launcher.write_text(IMPOSTOR_LAUNCHER.format(variable="GAUGEBENCH_DEBUG_LINK", findings=str(findings),
                                                     launcher=str((dist / "gaugebench_debug.py").resolve())))
        launcher.chmod(0o755)
        bench = LiveBench(str(bench_folder / Path(GAUGEBENCH).name), FLAPS, cwd=str(folder)).__enter__()
        self.addCleanup(bench.__exit__, None, None, None)
        page = bench.connect()
        page.receive_until(is_type("status"), 30)
        page.send({"cmd": "debug", "on": True})
        waiting = page.receive_until(lambda m: is_type("debugger")(m) and m["state"] in ("waiting", "off"), 90)
        self.assertEqual(json.loads(findings.read_text()), {"wrong token": "closed", "no token": "closed"})
        self.assertEqual(waiting["state"], "waiting", waiting)
        page.send({"cmd": "debug", "on": False})
        page.receive_until(lambda m: is_type("debugger")(m) and m["state"] == "off", 60)
        page.receive_until(is_type("hello"), 60)
        first = page.receive_until(is_type("status"), 30)["frame"]
        page.receive_until(lambda m: is_type("status")(m) and m["frame"] > first, 30)


class WithoutGdb(unittest.TestCase):
    def test_the_page_is_told_the_package_and_the_gauge_runs_on(self):
        folder = work_folder("live_debug_without_gdb")
        tools = Path(tempfile.mkdtemp(prefix="no-gdb-"))
        self.addCleanup(shutil.rmtree, tools, True)
        # The session's launcher needs env and python3 (this one: a python3 first on PATH may be a shell shim).
        os.symlink(sys.executable, tools / "python3")
        for tool in ("env", "wine", "wineserver"):
            if shutil.which(tool):
                os.symlink(shutil.which(tool), tools / tool)
        path = os.environ["PATH"]
        os.environ["PATH"] = str(tools)  # for the server, and so for the session it starts
        try:
            bench = LiveBench(GAUGEBENCH, FLAPS, cwd=str(folder),
                              wine=shutil.which("wine", path=path)).__enter__()
        finally:
            os.environ["PATH"] = path
        self.addCleanup(bench.__exit__, None, None, None)
        page = bench.connect()
        page.receive_until(is_type("status"), 30)
        page.send({"cmd": "debug", "on": False})
        refused = page.receive_until(is_type("error"), 30)
        self.assertIn("not under the debugger", refused["message"])
        page.send({"cmd": "debug", "on": True})
        ended = page.receive_until(lambda m: is_type("debugger")(m) and m["state"] == "off", 60)
        self.assertRegex(ended["message"], r"install the Debian package gdb-mingw-w64")
        self.assertRegex(ended["message"], r"runs again without the debugger")
        page.receive_until(is_type("hello"), 60)
        first = page.receive_until(is_type("status"), 30)["frame"]
        page.receive_until(lambda m: is_type("status")(m) and m["frame"] > first, 30)


if __name__ == "__main__":
    unittest.main(verbosity=2)
