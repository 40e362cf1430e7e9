"""How `gaugebench serve` ends: closing its standard input (as LiveBench
does, with --until-input-ends) or Ctrl-C in a terminal ends it with exit
code 0, every connection closed, its host process stopped and no socket left
behind in the Wine server. A Wine process killed with its sockets open now
and then leaves them to the Wine server, which then keeps them for good and
polls them without end: the end of every test's bench must not do that."""
import fcntl
import os
import pathlib
import pty
import re
import select
import shutil
import signal
import socket
import struct
import subprocess
import termios
import time
import unittest

from bench_paths import GAUGEBENCH, module, work_folder
from live_client import SERVING_ADDRESS, Closed, LiveBench, BenchAddress, is_frame

# The Wine server frees a closed process's sockets within this.
FREED_SECONDS = 5


def wine_server_pid():
    """The process id of the Wine server of this prefix: its working folder is
    named after the prefix's device and inode (as tools/wine_env.sh finds it)."""
    prefix = pathlib.Path(os.environ.get("WINEPREFIX", pathlib.Path.home() / ".wine"))
    stat = prefix.stat()
    wanted = f"server-{stat.st_dev:x}-{stat.st_ino:x}"
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if (entry / "comm").read_text().startswith("wineserver") and os.readlink(entry / "cwd").endswith(wanted):
                return int(entry.name)
        except OSError:
            continue
    return None


def wine_server_sockets(port):
    """The TCP sockets of `port` that the Wine server holds (`ss` lines)."""
    server = wine_server_pid()
    listed = subprocess.run(["ss", "-tanpH"], check=True, capture_output=True, text=True).stdout.splitlines()
    return [line for line in listed
            if f"pid={server}," in line and re.search(rf"\s\S+:{port}\s", line)]


def sockets_left(port):
    """What of `port` the Wine server still holds once it has had time to free it."""
    deadline = time.monotonic() + FREED_SECONDS
    while (left := wine_server_sockets(port)) and time.monotonic() < deadline:
        time.sleep(0.1)
    return left


def host_processes(served):
    """The running host processes that serve `served` (their command line names it)."""
    found = []
    for entry in pathlib.Path("/proc").iterdir():
        try:
            words = (entry / "cmdline").read_bytes().split(b"\0") if entry.name.isdigit() else []
        except OSError:
            continue
        if b"--live-host" in words and str(served).encode() in words:
            found.append(int(entry.name))
    return found


def ended_by_the_bench(connection):
    """Whether the bench closed `connection` (an end of stream or a reset, not silence)."""
    connection.settimeout(FREED_SECONDS)
    try:
        while connection.recv(65536):
            pass
        return True
    except (ConnectionResetError, Closed):
        return True
    except socket.timeout:
        return False


class CleanStop(unittest.TestCase):
    def served_module(self):
        folder = work_folder(self.id().rsplit(".", 1)[-1])
        served = folder / "Dravon.gau"
        shutil.copy(module("Dravon"), served)
        return served

    def open_connections(self, bench):
        """Pages that read, one that reads nothing (what it is sent waits in
        the server), and a request half sent."""
        pages = [bench.connect() for _ in range(3)]
        for page in pages:
            page.receive_until(is_frame)
        pages[0].send({"cmd": "hover", "x": 5, "y": 5})
        unread = bench.connect(receive_buffer=4096)
        for _ in range(20):
            unread.send({"cmd": "redraw"})
        half = socket.create_connection((bench.host, bench.port), timeout=10)
        half.sendall(f"GET / HTTP/1.1\r\nHost: {bench.host}:".encode())
        return [page.sock for page in pages] + [unread.sock, half]

    def assert_ended_cleanly(self, port, served, connections):
        for connection in connections:
            self.assertTrue(ended_by_the_bench(connection), "a connection stayed open after the bench ended")
            connection.close()
        self.assertEqual(sockets_left(port), [], "the Wine server still holds sockets of the bench that ended")
        self.assertEqual(host_processes(served), [], "the host process outlived the bench")

    def test_closing_its_input_ends_it_with_every_socket_closed(self):
        served = self.served_module()
        for _ in range(3):
            with LiveBench(GAUGEBENCH, str(served)) as bench:
                connections = self.open_connections(bench)
                self.assertEqual(len(host_processes(served)), 1)
                code = bench.stop()
                self.assertFalse(bench.killed, "the bench did not end when its input ended")
                self.assertEqual(code, 0, bench.process.stderr.read())
                self.assert_ended_cleanly(bench.port, served, connections)

    def test_ctrl_c_in_a_terminal_ends_it_cleanly(self):
        served = self.served_module()
        child, terminal = pty.fork()
        if child == 0:
            try:
                # A terminal wide enough that the console does not wrap the address.
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 1000, 0, 0))
                os.execvp("wine", ["wine", GAUGEBENCH, "serve", str(served), "--port", "0"])
            finally:
                os._exit(127)
        status = None
        try:
            shown = self.read_terminal(terminal, lambda text: re.search(SERVING_ADDRESS, text))
            self.assertRegex(shown, SERVING_ADDRESS, "serve printed no address in the terminal")
            bench = BenchAddress(shown)
            connections = self.open_connections(bench)
            self.assertEqual(len(host_processes(served)), 1)
            os.write(terminal, b"\x03")  # Ctrl-C, as the terminal's user types it
            status = self.wait_for(child)
            shown += self.read_terminal(terminal, lambda text: False, seconds=0.5)
            self.assertIsNotNone(status, f"Ctrl-C did not end the bench; it showed {shown[-2000:]!r}")
            self.assertEqual(os.waitstatus_to_exitcode(status), 0, shown[-2000:])
            self.assert_ended_cleanly(bench.port, served, connections)
        finally:
            if status is None and self.wait_for(child, seconds=0) is None:
                os.kill(child, signal.SIGKILL)
                os.waitpid(child, 0)
            os.close(terminal)

    @staticmethod
    def read_terminal(terminal, enough, seconds=60):
        """What the terminal showed, its control sequences left out (Wine's
        console draws every character with some), until `enough` says so."""
        raw, deadline = b"", time.monotonic() + seconds
        while time.monotonic() < deadline:
            text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", raw.decode(errors="replace"))
            if enough(text):
                break
            ready, _, _ = select.select([terminal], [], [], 0.1)
            if ready:
                try:
                    raw += os.read(terminal, 65536)
                except OSError:  # the terminal's other side has gone
                    break
        return re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", raw.decode(errors="replace"))

    @staticmethod
    def wait_for(child, seconds=15):
        """The child's wait status once it has ended, None if it has not within `seconds`."""
        deadline = time.monotonic() + seconds
        while True:
            done, status = os.waitpid(child, os.WNOHANG)
            if done:
                return status
            if time.monotonic() >= deadline:
                return None
            time.sleep(0.05)


if __name__ == "__main__":
    unittest.main()
