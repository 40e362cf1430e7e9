"""`gaugebench serve --listen ADDRESS` as another machine meets it: the bench
runs inside a network namespace this test makes (a veth pair on 192.0.2.0/24,
a documentation range, and no route beyond it, so no traffic leaves), and
this side is the other machine. The printed address carries a random token
that every request and the WebSocket need; Host must name the listening
address; a real browser on the other side gets the page working.
Needs root (ip netns); skipped otherwise."""
import os
import pathlib
import shutil
import socket
import subprocess
import sys
import unittest

from bench_paths import GAUGEBENCH, module, work_folder
from live_client import LiveBench, Page, is_frame, is_type

SERVER_ADDRESS = "192.0.2.2"
CLIENT_ADDRESS = "192.0.2.1"


def ip(*args, namespace=None):
    command = ["ip", *(["netns", "exec", namespace, "ip"] if namespace else []), *args]
    subprocess.run(command, check=True, capture_output=True, text=True)


class Namespace:
    """A network namespace joined to this one by a veth pair, and nothing else."""

    def __init__(self):
        tag = f"{os.getpid() % 100000}"
        self.name, self.outside, self.inside = f"gblive{tag}", f"gbo{tag}", f"gbi{tag}"

    def __enter__(self):
        ip("netns", "add", self.name)
        try:
            ip("link", "add", self.outside, "type", "veth", "peer", "name", self.inside)
            ip("link", "set", self.inside, "netns", self.name)
            ip("addr", "add", f"{CLIENT_ADDRESS}/24", "dev", self.outside)
            ip("link", "set", self.outside, "up")
            ip("addr", "add", f"{SERVER_ADDRESS}/24", "dev", self.inside, namespace=self.name)
            ip("link", "set", self.inside, "up", namespace=self.name)
            ip("link", "set", "lo", "up", namespace=self.name)
            routes = subprocess.run(["ip", "netns", "exec", self.name, "ip", "route"], check=True,
                                    capture_output=True, text=True).stdout.splitlines()
            # Only the link itself: nothing sent inside can go anywhere but to this side.
            assert [r.split()[0] for r in routes] == ["192.0.2.0/24"], routes
        except Exception:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        subprocess.run(["ip", "link", "del", self.outside], capture_output=True)
        subprocess.run(["ip", "netns", "del", self.name], capture_output=True)


class BenchInside(LiveBench):
    def __init__(self, namespace, listen, folder):
        super().__init__(GAUGEBENCH, module("Dravon"), extra=("--listen", listen, "--scenarios", str(folder)))
        self.command = ["ip", "netns", "exec", namespace.name, *self.command]

    def __enter__(self):
        super().__enter__()
        self.host = SERVER_ADDRESS  # where the other machine reaches it, whatever it listens on
        self.url = f"http://{self.host}:{self.port}/"
        return self


def http_get(host, port, target, host_header=None):
    with socket.create_connection((host, port), timeout=10) as sock:
        sock.sendall(f"GET {target} HTTP/1.1\r\nHost: {host_header or f'{host}:{port}'}\r\nConnection: close\r\n\r\n"
                     .encode())
        answer = b""
        while chunk := sock.recv(65536):
            answer += chunk
    return int(answer.split(b" ", 2)[1]), answer


@unittest.skipUnless(os.geteuid() == 0 and shutil.which("ip"), "needs root and ip(8) to make a network namespace")
class ListenBeyondThisMachine(unittest.TestCase):
    def serve(self, listen):
        namespace = Namespace().__enter__()
        self.addCleanup(namespace.__exit__)
        bench = BenchInside(namespace, listen, work_folder(f"listen_{listen}") / "scenarios").__enter__()
        self.addCleanup(bench.__exit__, None, None, None)
        return bench

    def test_every_request_needs_the_printed_token(self):
        bench = self.serve(SERVER_ADDRESS)
        self.assertRegex(bench.printed_url, rf"^http://{SERVER_ADDRESS}:\d+/\?token=[0-9a-f]{{32}}$")
        warning = bench.process.stderr.readline()
        for exposed in ("beyond this machine", "token", "drive its gauges", "sound files", "save scenarios",
                        "nothing is encrypted"):
            self.assertIn(exposed, warning)
        own = f"{SERVER_ADDRESS}:{bench.port}"
        cases = [
            ("/", None, 403),
            ("/bench.js", None, 403),
            ("/figures", None, 403),
            ("/?token=" + "0" * 32, None, 403),
            (bench.with_token("/"), None, 200),
            (bench.with_token("/bench.js"), None, 200),
            (bench.with_token("/figures"), None, 200),
            (bench.with_token("/"), f"evil.example:{bench.port}", 403),  # a renamed site (DNS rebinding)
            (bench.with_token("/"), f"0.0.0.0:{bench.port}", 403),
        ]
        for target, host, status in cases:
            with self.subTest(target=target, host=host):
                got, answer = http_get(SERVER_ADDRESS, bench.port, target, host)
                self.assertEqual(got, status, answer[:300])
        # The WebSocket: the token, whatever the Origin says.
        for origin, token, status in [(None, None, 403), (f"http://{own}", None, 403),
                                      (f"http://{own}", "f" * 32, 403), (None, bench.token, 101),
                                      (f"http://{own}", bench.token, 101)]:
            with self.subTest(origin=origin, token=token):
                page = Page(SERVER_ADDRESS, bench.port, origin=origin, token=token)
                self.assertEqual(page.status, status, page.body)
                if page.accepted:
                    page.send({"cmd": "set", "var": 123, "value": 1})
                    page.receive_until(lambda m: is_type("vars")(m) and
                                       any(v["id"] == 123 and v["value"] == "1" for v in m["vars"]))
                    page.close()

    def test_every_address_of_the_machine_takes_the_address_the_client_reached(self):
        bench = self.serve("0.0.0.0")
        warning = bench.process.stderr.readline() + bench.process.stderr.readline()
        self.assertIn("every address of this machine", warning)
        status, answer = http_get(SERVER_ADDRESS, bench.port, bench.with_token("/"))
        self.assertEqual(status, 200, answer[:300])
        page = bench.connect()
        self.assertEqual(page.status, 101, page.body)
        self.assertEqual(page.receive_until(is_type("hello"))["gauge"], "Dravon")
        page.close()

    def test_a_browser_on_another_machine_gets_the_page_working(self):
        sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "browser"))
        from browser import chromium  # Selenium only where a browser runs
        from selenium.webdriver.support.ui import WebDriverWait
        bench = self.serve(SERVER_ADDRESS)
        driver = chromium()
        self.addCleanup(driver.quit)
        driver.get(f"{bench.url}?token={bench.token}")
        WebDriverWait(driver, 20, poll_frequency=0.05).until(lambda d: d.execute_script("return liveBench.framesShown") > 0)
        driver.execute_script("send({cmd: 'hover', x: 13, y: 12})")
        WebDriverWait(driver, 20, poll_frequency=0.05).until(
            lambda d: d.execute_script("return document.getElementById('hover-info').dataset.cursor") == "hand")


if __name__ == "__main__":
    unittest.main(verbosity=2)
