"""gaugebench --debug driven by gdb in batch mode, as CI runs it.

Each case runs a bench command through the launcher with --debug and
--debug-commands FILE: gdb runs FILE's commands at the first stop and ends.
The cases stop in the flaps lever's mouse function during a scenario's click
(also loaded relocated) and at a crash in a fixture module, and read the
source line, the arguments and the locals there. The safety cases: the
debugger's port is in a network of the session's own that has loopback
only, one debugger may attach and no second, and --debug without gdb names
the package to install. The session ends with the bench's own exit code, a
crash's included. Every case prints the time from the command to the
first stop.
"""

import argparse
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

ARGS = None
SESSION_SECONDS = 240


def json_with_comments(path):
    """An editor's configuration file: JSON with // comments on lines of their own."""
    lines = [line for line in Path(path).read_text().splitlines() if not line.strip().startswith("//")]
    return json.loads("\n".join(lines))


def listening_sockets(net):
    """{socket inode: port} of the TCP sockets listening in the network whose
    /proc/PID/net folder is `net`."""
    found = {}
    for table in ("tcp", "tcp6"):
        for line in open(f"{net}/{table}").readlines()[1:]:
            fields = line.split()
            if fields[3] == "0A":
                found[fields[9]] = int(fields[1].rsplit(":", 1)[1], 16)
    return found


def bench_exit_code(name):
    """The bench's exit code `name`, from its one home."""
    header = (Path(__file__).resolve().parents[2] / "bench" / "tool" / "exit_codes.h").read_text()
    return int(re.search(rf"\b{name} = (\d+);", header).group(1))


def line_of(path, marker):
    """The 1-based number of the line of `path` that holds `marker`."""
    for number, text in enumerate(Path(path).read_text().splitlines(), 1):
        if marker in text:
            return number
    raise AssertionError(f"{marker!r} is not in {path}")


class DebugSession(unittest.TestCase):
    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="debug-test-"))
        self.addCleanup(shutil.rmtree, self.folder, True)

    def debug(self, command, commands, *options):
        """Runs the launcher under gdb; gdb runs `commands` at the first stop.
        Returns (gdb's and the bench's output, seconds to the first stop); the
        launcher's exit code is left in self.exit_code."""
        script = self.folder / "commands.gdb"
        script.write_text('python print("first stop at %.3f" % __import__("time").time())\n' + commands)
        started = time.time()
        done = subprocess.run([ARGS.launcher, *command, "--debug", "--debug-commands", str(script), *options],
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=SESSION_SECONDS)
        output = done.stdout + done.stderr
        self.exit_code = done.returncode
        stop = re.search(r"first stop at ([0-9.]+)", output)
        self.assertIsNotNone(stop, "gdb never stopped:\n" + output)
        seconds = float(stop.group(1)) - started
        print(f"{self.id().rsplit('.', 1)[1]}: {seconds:.1f} s from the command to the first stop")
        return output, seconds

    def flaps_run(self, *extra):
        return ["run", ARGS.flaps, ARGS.flaps_scenario, "--out", str(self.folder / "out"), *extra]

    def test_stops_in_the_flaps_mouse_function_at_the_click(self):
        line = line_of(ARGS.flaps_source, "const int32_t y = point->y")
        output, _ = self.debug(self.flaps_run(), "print *point\ninfo locals\nbt\n",
                               "--break", f"flaps.cpp:{line}")
        self.assertRegex(output, rf"flaps_mouse_cb .*at .*flaps\.cpp:{line}")
        self.assertRegex(output, r"\$1 = \{\s*x = 32,\s*y = 40\s*\}", "the click's point")
        self.assertRegex(output, r"\by = 40\b", "the height, bounded to the slot")
        self.assertRegex(output, r"\bdetent = 0\b", "the detent of a click at height 40")
        # The bench's own frame says what it was doing.
        self.assertRegex(output, r"gaugebench_call_into_module \(entry_point=0x[0-9a-f]+ \"[^\"]*mouse function")
        self.assertRegex(output, r"scenario line \d+ `click 32 40`")

    def test_stops_at_the_crash_with_its_source_line_and_locals(self):
        line = line_of(ARGS.crash_source, "// the crash line")
        output, _ = self.debug(["run", ARGS.crash_fixture, ARGS.crash_scenario, "--out", str(self.folder / "out")],
                               "info locals\ninfo args\nbt\n")
        self.assertIn("SIGSEGV", output)
        self.assertRegex(output, rf"crash_mouse_cb .*at .*crash_fixture\.cpp:{line}")
        self.assertRegex(output, r"height = 21", "7 pixels down, times 3")
        self.assertRegex(output, r"scenario line \d+ `click 5 7`")

    def test_a_crash_let_go_ends_the_session_with_the_benchs_crash_exit_code(self):
        output, _ = self.debug(["run", ARGS.crash_fixture, ARGS.crash_scenario, "--out", str(self.folder / "out")],
                               "continue\n")
        self.assertIn("SIGSEGV", output)
        self.assertIn("module crashed (access violation) at line 3", output)
        self.assertEqual(self.exit_code, bench_exit_code("exit_module_crashed"), output)

    def test_a_relocated_module_is_known_where_it_lies(self):
        output, _ = self.debug(self.flaps_run("--relocate"), "print *point\ninfo locals\nbt 1\n",
                               "--break", "flaps_mouse_cb")
        self.assertRegex(output, r"is loaded at 0x[0-9A-Fa-f]+ \(relocated from 0x[0-9A-Fa-f]+\)")
        self.assertRegex(output, r"flaps_mouse_cb \(point=0x[0-9a-f]+")
        self.assertRegex(output, r"\$1 = \{\s*x = 32,\s*y = 40\s*\}")
        self.assertRegex(output, r"\bdetent = 0\b")

    def test_a_stop_longer_than_the_timeout_is_no_hang(self):
        # Stepping lets the bench's threads run between the stops, its
        # watchdog among them: each pause is longer than --timeout.
        pause = "python __import__('time').sleep(2)\n"
        output, _ = self.debug(self.flaps_run("--timeout", "1"), (pause + "next\n") * 3 + "delete\ncontinue\n",
                               "--break", "flaps_mouse_cb")
        self.assertNotIn("did not return", output)
        self.assertRegex(output, r"\[Inferior 1 \(.*\) exited normally\]", "the scenario did not pass")
        self.assertEqual(self.exit_code, bench_exit_code("exit_passed"), output)

    def test_the_session_is_reachable_by_one_debugger_through_its_socket_alone(self):
        session = subprocess.Popen([ARGS.launcher, *self.flaps_run(), "--debug-server"], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(lambda: session.poll() is None and session.kill())
        path = None
        for text in session.stdout:
            found = re.match(r"debug server: attach \S+ to (\S+)", text)
            if found:
                path = found.group(1)
                break
        self.assertIsNotNone(path, "the session printed no attach line")
        # The proxy's port lies in the session's own network: loopback only,
        # and not this one.
        self.assertNotEqual(os.readlink(f"/proc/{session.pid}/ns/net"), os.readlink("/proc/self/ns/net"))
        interfaces = [line.split(":")[0].strip() for line in open(f"/proc/{session.pid}/net/dev").readlines()[2:]]
        self.assertEqual(interfaces, ["lo"])
        session_listeners = listening_sockets(f"/proc/{session.pid}/net")
        self.assertTrue(session_listeners, "the proxy listens on no port in the session's network")
        # A port of the same number here would be another socket (a test's
        # server, say); the proxy's own socket is not among this network's.
        self.assertFalse(set(session_listeners) & set(listening_sockets("/proc/self/net")),
                         "the proxy's socket is listening in this network too")
        # The socket is this user's alone, and takes one debugger.
        self.assertEqual(os.stat(os.path.dirname(path)).st_mode & 0o777, 0o700)
        first = socket.socket(socket.AF_UNIX)
        first.connect(path)
        deadline = time.monotonic() + 10
        while os.path.exists(path) and time.monotonic() < deadline:
            time.sleep(0.05)
        second = socket.socket(socket.AF_UNIX)
        with self.assertRaises(OSError, msg="a second debugger attached"):
            second.connect(path)
        # The session ends when its debugger leaves.
        first.close()
        self.assertIsNotNone(session.wait(timeout=60))

    def test_the_editor_configuration_stops_in_the_mouse_function(self):
        """What examples/flaps/.vscode does: the task starts the session with
        a fixed socket, the C/C++ extension's gdb attaches there, runs the
        launch's commands and continues."""
        launch = json_with_comments(Path(ARGS.flaps_source).parent / ".vscode" / "launch.json")["configurations"][0]
        tasks = json_with_comments(Path(ARGS.flaps_source).parent / ".vscode" / "tasks.json")["tasks"]
        task = next(t for t in tasks if t["label"] == launch["preLaunchTask"])
        kit_bin = os.path.dirname(ARGS.launcher)
        words = task["command"].split()
        self.assertEqual(words[0], '"$GAUGEBENCH"')
        socket_path = str(self.folder / "gdb.sock")
        fixed = {"build/dist/Flaps.gau": ARGS.flaps, "scenarios/flaps.scn": ARGS.flaps_scenario,
                 "build/gdb.sock": socket_path, "build/debug-run": str(self.folder / "out")}
        command = [ARGS.launcher] + [fixed.get(w, w) for w in words[1:]]
        started = time.time()
        session = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(lambda: session.poll() is None and session.kill())
        for text in session.stdout:
            if re.match(task["problemMatcher"]["background"]["endsPattern"], text):
                break
        self.assertTrue(os.path.exists(socket_path), "no socket at --debug-socket's path")
        def editor(text):
            return text.replace("${userHome}/gaugekit/bin", kit_bin).replace("${workspaceFolder}/build/gdb.sock",
                                                                              socket_path)
        gdb = [editor(launch["miDebuggerPath"]), "-batch", "-ex", "file " + editor(launch["program"]),
               "-ex", "target remote " + editor(launch["miDebuggerServerAddress"])]
        for step in launch["postRemoteConnectCommands"]:
            gdb += ["-ex", editor(step["text"])]
        gdb += ["-ex", "continue", "-ex", 'python print("first stop at %.3f" % __import__("time").time())',
                "-ex", "info locals"]
        done = subprocess.run(gdb, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=SESSION_SECONDS)
        output = done.stdout + done.stderr
        self.assertRegex(output, r"flaps_mouse_cb \(point=0x[0-9a-f]+\) at .*flaps\.cpp:\d+", output)
        self.assertRegex(output, r"\by = 40\b")
        stop = re.search(r"first stop at ([0-9.]+)", output)
        print(f"editor: {float(stop.group(1)) - started:.1f} s from the task to the first stop")
        self.assertIsNotNone(session.wait(timeout=60))

    def test_without_gdb_it_names_the_package(self):
        tools = self.folder / "bin"
        tools.mkdir()
        for tool in ("dirname", "readlink", "wine", "python3"):
            os.symlink(shutil.which(tool), tools / tool)
        done = subprocess.run([ARGS.launcher, *self.flaps_run(), "--debug"], capture_output=True, text=True,
                              env=dict(os.environ, PATH=str(tools)), timeout=60)
        self.assertEqual(done.returncode, 127, done.stderr)
        self.assertIn("install the Debian package gdb-mingw-w64", done.stderr)

    def test_a_command_without_module_code_of_its_own_is_refused(self):
        done = subprocess.run([ARGS.launcher, "serve", ARGS.flaps, "--debug"], capture_output=True, text=True,
                              timeout=60)
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertIn("--debug works on run, show, stress, not on 'serve'", done.stderr)

    def test_the_bench_alone_refuses_debug_and_names_the_launcher(self):
        bench = os.path.join(os.path.dirname(ARGS.launcher), "gaugebench.exe")
        done = subprocess.run(["wine", bench, *self.flaps_run(), "--debug"], capture_output=True, text=True,
                              timeout=60)
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertIn("are the launcher's", done.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for name in ("launcher", "flaps", "flaps-scenario", "flaps-source", "crash-fixture", "crash-scenario",
                 "crash-source"):
        parser.add_argument("--" + name, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
