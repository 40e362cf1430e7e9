"""Nothing a page, a request or a module file does ends the live bench: each
fault once found on it, reproduced, then a bounded mutation fuzz of its
HTTP and WebSocket surface. After each, the same server serves a new page
and runs its gauge. Loopback only."""
import json
import os
import random
import shutil
import socket
import sys
import threading
import time
import unittest

from bench_paths import GAUGEBENCH, module, work_folder
from live_client import Canvas, Closed, LiveBench, Page, is_frame, is_type

DRAVON_RULE = "rule 0x10144 toggle 123"
TRY_AGAIN_LATER = 1013  # the WebSocket close code of a page beyond the bench's bound


def raw_request(bench, text, timeout=5):
    """Sends `text` as it stands and returns what came back until the bench closed or went quiet."""
    with socket.create_connection((bench.host, bench.port), timeout=timeout) as sock:
        sock.sendall(text if isinstance(text, bytes) else text.encode())
        answer = b""
        try:
            while b"\r\n\r\n" not in answer or len(answer) < 12:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                answer += chunk
        except OSError:
            pass
    return answer


def status_of(answer):
    try:
        return int(answer.split(b" ", 2)[1])
    except (IndexError, ValueError):
        return None


def get(bench, target, headers=()):
    lines = [f"GET {target} HTTP/1.1", f"Host: {bench.host}:{bench.port}", *headers, "Connection: close"]
    return raw_request(bench, "\r\n".join(lines) + "\r\n\r\n")


class Served(unittest.TestCase):
    """Dravon in a folder of its own, with the rule that makes a click change its picture."""

    @classmethod
    def setUpClass(cls):
        cls.folder = work_folder(cls.__name__)
        cls.module = cls.folder / "Dravon.gau"
        shutil.copy(module("Dravon"), cls.module)
        rules = cls.folder / "rules.scn"
        rules.write_text(DRAVON_RULE + "\n")
        cls.bench = LiveBench(GAUGEBENCH, str(cls.module), extra=(
            "--rules", str(rules), "--scenarios", str(cls.folder / "scenarios"))).__enter__()

    @classmethod
    def tearDownClass(cls):
        ended = cls.bench.process.poll()
        cls.bench.stop()
        said = cls.bench.process.stderr.read()
        if ended is not None or said.strip():  # what the server said, for the one who reads a failure
            print(f"the server {'ended with ' + str(ended) if ended is not None else 'ran'}; it said: {said[-4000:]}",
                  file=sys.stderr)
        cls.bench.__exit__(None, None, None)

    def page(self, **kwargs):
        page = self.bench.connect(**kwargs)
        self.addCleanup(page.close)
        return page

    def page_within_the_bound(self, timeout=30):
        """A new page; while pages that were closed are still counted open the bench turns a new one away
        with "try again later" (1013), which is its bound at work, not a fault: wait for them to leave."""
        deadline = time.monotonic() + timeout
        while True:
            page = self.page()
            try:
                return page, page.receive_until(is_type("hello"), timeout=20)
            except Closed as closed:
                if closed.code != TRY_AGAIN_LATER or time.monotonic() > deadline:
                    raise
            time.sleep(0.2)  # the server takes closed pages out on its next turn

    def assert_a_new_page_runs_the_gauge(self):
        """The server is up, a new page is shown the gauge, and its picture follows a variable."""
        self.assertTrue(self.bench.alive(), self.bench.process.stderr.read() if not self.bench.alive() else "")
        page, hello = self.page_within_the_bound()
        self.assertEqual(hello["gauge"], "Dravon")
        status, shown, canvas = None, None, Canvas()
        while status is None or shown is None:  # a newer snapshot may overtake an older one
            message = page.receive(timeout=20)
            status = message if is_type("status")(message) else status
            if is_frame(message):
                canvas.draw(message)
                shown = message.frame
        # Undo what an earlier step may have left: a recording, a held button, a failure, the night.
        for command in ({"cmd": "record", "on": False}, {"cmd": "release"}, {"cmd": "lighting", "night": False},
                        *({"cmd": "failure", "key": key, "on": False} for key in status["failures"])):
            page.send(command)
        # The lever down, one frame, up, one frame: the picture changes at least once.
        for command in ({"cmd": "pause"}, {"cmd": "set", "var": 123, "value": 0}, {"cmd": "step"},
                        {"cmd": "set", "var": 123, "value": 1}, {"cmd": "step"}, {"cmd": "resume"}):
            page.send(command)
        changed = page.receive_until(lambda m: is_frame(m) and m.frame > shown, timeout=20)
        canvas.draw(changed)  # raises unless its pixels decode and fit the picture the page has


class CannotBeEnded(Served):
    def test_a_bad_escape_in_a_query_is_refused_and_ends_nothing(self):
        for query in ("%zz", "%", "%4", "Sound%5Ckvt1.wav%", "%%%"):
            with self.subTest(query=query):
                answer = get(self.bench, self.bench.with_token(f"/sound?path={query}"))
                self.assertEqual(status_of(answer), 400, answer[:300])
                self.assertIn(b"two hexadecimal digits", answer)
        self.assert_a_new_page_runs_the_gauge()

    def test_requests_without_an_origin_reach_only_the_page(self):
        own = f"Origin: http://{self.bench.host}:{self.bench.port}"
        cases = [
            ("/", [], 200),
            ("/bench.js", [], 200),
            ("/bench.css", [], 200),
            ("/sound?path=Sound%5Ckvt1.wav", [], 403),  # an <audio> of another site
            ("/figures", [], 403),
            ("/figures", [own], 200),
            (self.bench.with_token("/figures"), [], 200),
            ("/figures?token=" + "0" * 32, [], 403),
            ("/figures?token=", [], 403),
        ]
        for target, headers, status in cases:
            with self.subTest(target=target, headers=headers):
                answer = get(self.bench, target, headers)
                self.assertEqual(status_of(answer), status, answer[:300])
                if status == 403:
                    self.assertIn(b"answers only its own pages", answer)
        # The WebSocket: a good Origin (a browser's page) or the token.
        for origin, token, status in [(None, None, 403), (None, "f" * 32, 403),
                                      (f"http://{self.bench.host}:{self.bench.port}", None, 101),
                                      (None, self.bench.token, 101)]:
            with self.subTest(origin=origin, token=token):
                page = Page(self.bench.host, self.bench.port, origin=origin, token=token)
                self.assertEqual(page.status, status, page.body)
                if page.accepted:
                    page.close()
        # The page carries the token to its own requests.
        page_file = get(self.bench, "/")
        self.assertIn(f'content="{self.bench.token}"'.encode(), page_file)
        self.assertIn(f"bench.js?token={self.bench.token}".encode(), page_file)

    def test_two_host_headers_are_refused(self):
        good, foreign = f"Host: {self.bench.host}:{self.bench.port}", "Host: evil.example"
        for hosts in ([good, foreign], [foreign, good], [good, good], []):
            with self.subTest(hosts=hosts):
                lines = [f"GET {self.bench.with_token('/figures')} HTTP/1.1", *hosts, "Connection: close"]
                answer = raw_request(self.bench, "\r\n".join(lines) + "\r\n\r\n")
                self.assertEqual(status_of(answer), 400, answer[:300])
                self.assertIn(b"names its Host in one header", answer)
        self.assert_a_new_page_runs_the_gauge()

    def test_a_page_that_cannot_keep_up_is_let_go_and_ends_nothing(self):
        # One page that never reads, behind a small receive window, while
        # the host broadcasts a 14.6 KB rules text many times a second to
        # every page: its queue overflows while a broadcast goes over the pages.
        # A server that took the page off its list there would end with the
        # page list's sentence, every time, rather than crash now and then.
        readers = [self.page() for _ in range(2)]
        for reader in readers:
            reader.receive_until(is_frame)
        stalled = self.page(receive_buffer=4096)
        stalled.receive_until(is_type("hello"))
        with urllib_figures(self.bench) as before:
            pages_before = before["pages"]
        flooder = self.page()
        stop = threading.Event()

        def drain(page):
            while not stop.is_set():
                try:
                    page.receive(timeout=1)
                except (TimeoutError, socket.timeout):
                    pass
                except (Closed, OSError):
                    return

        drainers = [threading.Thread(target=drain, args=(p,), daemon=True) for p in (*readers, flooder)]
        for thread in drainers:
            thread.start()
        text = "\n".join(f"rule 0x{0x10000 + i:X} toggle {i}" for i in range(600))[:14600]
        text = text[:text.rfind("\n")]
        deadline = time.monotonic() + 60
        let_go = False
        sent = 0
        while time.monotonic() < deadline and not let_go:
            flooder.send({"cmd": "rules", "text": text})
            sent += 1
            time.sleep(1 / 150)
            if sent % 150 == 0:
                self.assertTrue(self.bench.alive(), "the server ended while a page could not keep up")
                with urllib_figures(self.bench) as now:
                    let_go = now["pages"] < pages_before + 1
        stop.set()
        print(f"{sent} rules texts sent before the stalled page was let go", file=sys.stderr)
        self.assertTrue(let_go, "the page that reads nothing was never let go")
        for thread in drainers:
            thread.join()
        readers[0].send({"cmd": "hover", "x": 13, "y": 12})
        self.assertEqual(readers[0].receive_until(is_type("hover"), timeout=20)["cursor"], "hand")
        self.assert_a_new_page_runs_the_gauge()

    def test_a_module_file_grown_to_300_mib_is_refused_with_a_sentence(self):
        watcher = self.page()
        watcher.receive_until(is_frame)
        good = self.module.read_bytes()
        try:
            with open(self.module, "r+b") as grown:  # what a build that appended 300 MB leaves
                grown.truncate(len(good) + 300 * 1024 * 1024)
            refused = watcher.receive_until(is_type("refused"), timeout=30)
            self.assertIn("a gauge module is at most 64 MiB", refused["findings"])
            self.assertIn("keeps running", refused["message"])
            self.assertTrue(self.bench.alive())
        finally:
            time.sleep(1.1)  # a new modification time, even on a coarse clock
            self.module.write_bytes(good)
        self.assertTrue(watcher.receive_until(is_type("hello"), timeout=30)["reloaded"])
        self.assert_a_new_page_runs_the_gauge()


class urllib_figures:
    """The server's figures, asked with the token, as a context for readability."""

    def __init__(self, bench):
        self.bench = bench

    def __enter__(self):
        answer = get(self.bench, self.bench.with_token("/figures"))
        return json.loads(answer.split(b"\r\n\r\n", 1)[1])

    def __exit__(self, *exc):
        return False


# ---------------------------------------------------------------------------
# Mutation fuzzing: good requests and messages, recorded from what the page
# and a user send, mutated at random (the seed is printed, to replay a run).

FUZZ_SEED = int(os.environ.get("LIVE_FUZZ_SEED", random.randrange(1 << 30)))
FUZZ_HTTP_CASES = 300
FUZZ_MESSAGES = 600
FUZZ_FRAMES = 150
FUZZ_SECONDS = 30  # for each of the three phases

GOOD_MESSAGES = [
    {"cmd": "set", "var": 123, "value": 1},
    {"cmd": "set", "var": "0x7B", "value": "nan"},
    {"cmd": "click", "x": 13, "y": 12},
    {"cmd": "click", "x": 13, "y": 12, "button": "right"},
    {"cmd": "press", "x": 13, "y": 12},
    {"cmd": "move", "x": 14, "y": 20},
    {"cmd": "release"},
    {"cmd": "hover", "x": 13, "y": 12},
    {"cmd": "failure", "key": 20, "on": True},
    {"cmd": "lighting", "night": True},
    {"cmd": "rules", "text": DRAVON_RULE + "\nrule 0x100FA value 325"},
    {"cmd": "pause"},
    {"cmd": "step"},
    {"cmd": "resume"},
    {"cmd": "record", "on": True},
    {"cmd": "mark", "name": "m1"},
    {"cmd": "save", "name": "fuzzed"},
    {"cmd": "record", "on": False},
]
EXTREMES = [b"0", b"-1", b"4294967296", b"1e308", b"-1e400", b"9" * 400, b"null", b"true", b'"x"', b"[]", b"{}",
            b'"\\u0000"', b'"\\ud800"', b"\xff", b"%zz", b"%", b"..\\..\\", b"\x00", b"con", b"a" * 5000]


def mutate(data, rng):
    data = bytearray(data)
    for _ in range(rng.randint(1, 4)):
        choice = rng.randrange(7)
        at = rng.randrange(len(data) + 1)
        if choice == 0 and data:  # flip a byte
            data[min(at, len(data) - 1)] ^= 1 << rng.randrange(8)
        elif choice == 1:  # insert random bytes
            data[at:at] = rng.randbytes(rng.randint(1, 8))
        elif choice == 2 and data:  # delete a run
            del data[at:at + rng.randint(1, 16)]
        elif choice == 3:  # an extreme value where a token was
            end = at
            while end < len(data) and data[end:end + 1] not in (b",", b"}", b"&", b"\r", b" "):
                end += 1
            data[at:end] = rng.choice(EXTREMES)
        elif choice == 4 and data:  # repeat a slice
            piece = data[at:at + rng.randint(1, 64)]
            data[at:at] = piece * rng.randint(2, 50)
        elif choice == 5:  # cut short
            del data[at:]
        else:  # splice in a part of another good input
            other = json.dumps(rng.choice(GOOD_MESSAGES)).encode()
            data[at:at] = other[rng.randrange(len(other)):]
    return bytes(data)


class Fuzz(Served):
    def good_requests(self):
        own = f"{self.bench.host}:{self.bench.port}"
        token = self.bench.token
        base = f"Host: {own}\r\nOrigin: http://{own}\r\nUser-Agent: Mozilla/5.0\r\nAccept: */*\r\n"
        return [
            f"GET / HTTP/1.1\r\n{base}\r\n",
            f"GET /bench.js?token={token} HTTP/1.1\r\n{base}\r\n",
            f"GET /sound?path=Sound%5Ckvt1.wav&token={token} HTTP/1.1\r\n{base}Range: bytes=0-\r\n\r\n",
            f"HEAD /figures?token={token} HTTP/1.1\r\n{base}\r\n",
            f"GET /live?token={token} HTTP/1.1\r\n{base}Upgrade: websocket\r\nConnection: Upgrade\r\n"
            f"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n",
            f"POST /live HTTP/1.1\r\n{base}Content-Length: 5\r\n\r\nhello",
        ]

    def test_mutated_requests_and_messages_end_nothing(self):
        rng = random.Random(FUZZ_SEED)
        print(f"fuzz seed {FUZZ_SEED} (LIVE_FUZZ_SEED={FUZZ_SEED} replays this run)", file=sys.stderr)
        deadline = time.monotonic() + FUZZ_SECONDS
        requests = [r.encode() for r in self.good_requests()]
        statuses = {}
        for _ in range(FUZZ_HTTP_CASES):
            if time.monotonic() > deadline:
                break
            answer = raw_request(self.bench, mutate(rng.choice(requests), rng), timeout=0.5)
            statuses[status_of(answer)] = statuses.get(status_of(answer), 0) + 1
        self.assertTrue(self.bench.alive(), "a mutated request ended the server")
        closes, sent = 0, 0
        deadline = time.monotonic() + FUZZ_SECONDS
        page = self.bench.connect()
        for _ in range(FUZZ_MESSAGES):
            if time.monotonic() > deadline:
                break
            message = mutate(json.dumps(rng.choice(GOOD_MESSAGES)).encode(), rng)
            try:
                page.send_raw(message)
                sent += 1
                time.sleep(1 / 150)  # within the rate, so that every message is parsed
            except OSError:
                closes += 1
                page.close()
                page = self.bench.connect()
        page.close()
        # Frames mutated below the messages: lengths, opcodes, masks, fragments.
        good_frame = b"\x81\x8f\x01\x02\x03\x04" + bytes(b ^ (1, 2, 3, 4)[i % 4] for i, b in
                                                        enumerate(b'{"cmd":"pause"}'))
        deadline = time.monotonic() + FUZZ_SECONDS
        for _ in range(FUZZ_FRAMES):
            if time.monotonic() > deadline:
                break
            raw = self.bench.connect()
            try:
                raw.sock.sendall(mutate(good_frame, rng) * rng.randint(1, 3))
                raw.receive(timeout=0.2)
            except (Closed, OSError, ValueError):
                pass
            raw.sock.close()
        print(f"HTTP answers {statuses}; {sent} messages sent, {closes} pages closed on the way", file=sys.stderr)
        self.assert_a_new_page_runs_the_gauge()


if __name__ == "__main__":
    unittest.main(verbosity=2)
