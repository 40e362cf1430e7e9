"""A small WebSocket client for the live bench's tests and benchmark: the
standard library only (RFC 6455 framing, client side), so that the protocol
tests need no browser and no package.

    with LiveBench(module, port=0) as bench:      # starts gaugebench serve
        page = bench.connect()
        page.send({"cmd": "click", "x": 13, "y": 12})
        message = page.receive()                  # dict, or Frame for a picture
"""
import base64
import json
import os
import statistics
import re
import socket
import struct
import subprocess
import time
import urllib.request
import zlib


PNG, RUNS = b"P", b"R"  # how a region's pixels are encoded
REGION_HEAD = struct.Struct("<HHHHcI")


class Frame:
    """A picture the bench sent (bench/server/framing.h): whole (`base` 0)
    or the regions changed since picture `base`; `regions` holds
    (x, y, w, h, encoding, pixels) and `png` a whole picture's PNG."""

    def __init__(self, data):
        self.bytes = len(data)
        self.frame, self.number, self.base, self.width, self.height, count = struct.unpack("<QIIHHH", data[:22])
        self.regions = []
        at = 22
        for _ in range(count):
            x, y, w, h, encoding, size = REGION_HEAD.unpack(data[at:at + REGION_HEAD.size])
            at += REGION_HEAD.size
            self.regions.append((x, y, w, h, encoding, data[at:at + size]))
            at += size
        if at != len(data):
            raise ValueError(f"a picture of {len(data)} bytes whose regions end at byte {at}")
        self.png = self.regions[0][5] if self.whole and self.regions and self.regions[0][4] == PNG else b""

    @property
    def whole(self):
        return self.base == 0


def decode_png(png):
    """An 8-bit RGB PNG's width, height and pixels (bytes, 3 a pixel, rows top first)."""
    if png[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    at, data, width, height = 8, b"", 0, 0
    while at < len(png):
        size, kind = struct.unpack(">I4s", png[at:at + 8])
        body = png[at + 8:at + 8 + size]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if (depth, colour) != (8, 2):
                raise ValueError("only 8-bit RGB pictures are read here")
        elif kind == b"IDAT":
            data += body
        at += 12 + size
    raw, stride, pixels = zlib.decompress(data), width * 3, bytearray()
    previous = bytearray(stride)
    for row in range(height):
        start = row * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - 3] if i >= 3 else 0
            up = previous[i]
            corner = previous[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                guess = left + up - corner
                pa, pb, pc = abs(guess - left), abs(guess - up), abs(guess - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        pixels += line
        previous = line
    return width, height, bytes(pixels)


def decode_runs(runs, width, height):
    """Runs of pixels (bench/server/framing.h) as `width` x `height` pixels (bytes, 3 a pixel)."""
    if len(runs) % 4:
        raise ValueError(f"runs of pixels of {len(runs)} bytes, not a whole number of runs")
    pixels = bytearray()
    for at in range(0, len(runs), 4):
        pixels += runs[at + 1:at + 4] * (runs[at] + 1)
    if len(pixels) != width * height * 3:
        raise ValueError(f"runs of {len(pixels) // 3} pixels for a region of {width} x {height}")
    return bytes(pixels)


def decode_region(encoding, pixels, w, h):
    """A region's width, height and pixels (bytes, 3 a pixel), whichever its encoding."""
    if encoding == PNG:
        return decode_png(pixels)
    if encoding == RUNS:
        return w, h, decode_runs(pixels, w, h)
    raise ValueError(f"a region's pixels in an unknown encoding {encoding!r}")


class Canvas:
    """What a page shows: the pictures it was sent, drawn in turn. Drawing a
    partial picture on any picture but its base is the fault of a mixed
    picture, and raises."""

    def __init__(self):
        self.width = self.height = self.number = 0
        self.pixels = bytearray()

    def draw(self, picture):
        if not picture.whole and picture.base != self.number:
            raise AssertionError(f"picture {picture.number} is drawn on picture {picture.base}, "
                                 f"but the page shows picture {self.number}")
        if not picture.whole and (picture.width, picture.height) != (self.width, self.height):
            raise AssertionError(f"partial picture {picture.number} is {picture.width} x {picture.height}, "
                                 f"the page's {self.width} x {self.height}")
        if picture.whole:
            self.width, self.height = picture.width, picture.height
            self.pixels = bytearray(self.width * self.height * 3)
        for x, y, w, h, encoding, encoded in picture.regions:
            width, height, pixels = decode_region(encoding, encoded, w, h)
            if (width, height) != (w, h) or x + w > self.width or y + h > self.height:
                raise AssertionError(f"region {w} x {h} at ({x}, {y}) holds {width} x {height} pixels "
                                     f"or leaves the {self.width} x {self.height} picture")
            for row in range(h):
                at = ((y + row) * self.width + x) * 3
                self.pixels[at:at + w * 3] = pixels[row * w * 3:(row + 1) * w * 3]
        self.number = picture.number


class Closed(Exception):
    def __init__(self, code, reason):
        super().__init__(f"closed with code {code}: {reason}")
        self.code = code
        self.reason = reason


class Page:
    """One WebSocket connection to the bench, as a page has it."""

    def __init__(self, host, port, origin=None, host_header=None, timeout=10, token=None, receive_buffer=None):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if receive_buffer:  # before connecting, so that the window is small from the start
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
        self.sock.settimeout(timeout)
        self.sock.connect((host, port))
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)  # as browsers do
        key = base64.b64encode(os.urandom(16)).decode()
        lines = [
            f"GET /live{f'?token={token}' if token else ''} HTTP/1.1",
            f"Host: {host_header or f'{host}:{port}'}",
            "Upgrade: websocket",
            "Connection: Upgrade",
            f"Sec-WebSocket-Key: {key}",
            "Sec-WebSocket-Version: 13",
        ]
        if origin:
            lines.append(f"Origin: {origin}")
        self.sock.sendall(("\r\n".join(lines) + "\r\n\r\n").encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ConnectionError("the bench closed the connection during the handshake")
            head += chunk
        head, self.pending = head.split(b"\r\n\r\n", 1)
        self.status_line = head.split(b"\r\n")[0].decode()
        self.status = int(self.status_line.split()[1])
        self.body = self.pending
        if self.status != 101:
            self.sock.settimeout(2)
            try:
                while True:
                    chunk = self.sock.recv(4096)
                    if not chunk:
                        break
                    self.body += chunk
            except OSError:
                pass
            self.sock.close()

    @property
    def accepted(self):
        return self.status == 101

    def send_raw(self, payload, opcode=1):
        header = bytes([0x80 | opcode])
        mask = os.urandom(4)
        n = len(payload)
        if n < 126:
            header += bytes([0x80 | n])
        elif n < 65536:
            header += bytes([0x80 | 126]) + struct.pack(">H", n)
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", n)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload)) if n < 1 << 16 else _mask_large(payload, mask)
        self.sock.sendall(header + mask + masked)

    def send(self, message):
        text = message if isinstance(message, str) else json.dumps(message)
        self.send_raw(text.encode())

    def _read(self, n):
        while len(self.pending) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise Closed(1006, "the connection ended")
            self.pending += chunk
        data, self.pending = self.pending[:n], self.pending[n:]
        return data

    def receive(self, timeout=10):
        """The next message: a dict for JSON text, a Frame for a picture."""
        self.sock.settimeout(timeout)
        while True:
            taken = []

            def take(n):
                data = self._read(n)
                taken.append(data)
                return data

            try:
                b0, b1 = take(2)
                opcode, n = b0 & 0x0F, b1 & 0x7F
                if n == 126:
                    n = struct.unpack(">H", take(2))[0]
                elif n == 127:
                    n = struct.unpack(">Q", take(8))[0]
                payload = take(n)
            except socket.timeout:
                self.pending = b"".join(taken) + self.pending  # a frame cut by the timeout is read whole next time
                raise
            if opcode in (0, 1, 2) and not b0 & 0x80:  # a message in fragments: read up to its last
                while True:
                    c0, c1 = self._read(2)
                    m = c1 & 0x7F
                    if m == 126:
                        m = struct.unpack(">H", self._read(2))[0]
                    elif m == 127:
                        m = struct.unpack(">Q", self._read(8))[0]
                    payload += self._read(m)
                    if c0 & 0x80:
                        break
            if opcode == 8:
                code = struct.unpack(">H", payload[:2])[0] if len(payload) >= 2 else 1005
                raise Closed(code, payload[2:].decode(errors="replace"))
            if opcode == 9:
                self.send_raw(payload, opcode=10)
                continue
            if opcode == 1:
                return json.loads(payload.decode())
            if opcode == 2:
                return Frame(payload)

    def receive_until(self, predicate, timeout=10):
        """Messages until one satisfies `predicate`; that one is returned."""
        deadline = time.monotonic() + timeout
        seen = {}  # what came instead, for the failure's sentence
        while True:
            left = deadline - time.monotonic()
            try:
                if left <= 0:
                    raise socket.timeout()
                message = self.receive(timeout=left)
            except socket.timeout:
                raise TimeoutError(f"no such message arrived within {timeout} s; the page got {seen or 'nothing'}") from None
            if predicate(message):
                return message
            kind = "frames up to" if isinstance(message, Frame) else message.get("type", "?")
            seen[kind] = message.frame if isinstance(message, Frame) else seen.get(kind, 0) + 1

    def close(self):
        try:
            self.send_raw(struct.pack(">H", 1000), opcode=8)
        except OSError:
            pass
        self.sock.close()


def _mask_large(payload, mask):
    import array
    whole = len(payload) // 4 * 4
    words = array.array("I", payload[:whole])
    (m,) = struct.unpack("I", mask)
    for i in range(len(words)):
        words[i] ^= m
    tail = bytes(b ^ mask[i % 4] for i, b in enumerate(payload[whole:]))
    return words.tobytes() + tail


def keep_moving_the_handle(page, stop):
    """Sets the spoiler handle (variable 325) to a new position every 20 ms
    until `stop` is set: on the demo panel, every host frame changes."""
    position = 0
    while not stop.is_set():
        position = (position + 50) % 16384
        page.send({"cmd": "set", "var": 325, "value": position})
        time.sleep(0.02)


def is_type(kind):
    return lambda message: isinstance(message, dict) and message.get("type") == kind


def is_frame(message):
    return isinstance(message, Frame)


# The address `gaugebench serve` prints, and the token it carries when it listens beyond this machine.
SERVING_ADDRESS = r"http://([\d.]+):(\d+)/(\?token=([0-9a-f]+))?"


class BenchAddress:
    """A bench that prints `printed`, its address: its pages and its session's token."""

    def __init__(self, printed):
        match = re.search(SERVING_ADDRESS, printed)
        if not match:
            raise ValueError(f"no address of the bench in {printed!r}")
        self.host, self.port = match.group(1), int(match.group(2))
        self.url = f"http://{self.host}:{self.port}/"
        self.printed_url = match.group(0)
        self.token = match.group(4) or self.page_token()

    def page_token(self):
        """The session's token, as the bench writes it into the page it serves."""
        with urllib.request.urlopen(self.url, timeout=10) as response:
            page = response.read().decode()
        return re.search(r'name="gaugebench-token" content="([0-9a-f]+)"', page).group(1)

    def with_token(self, path):
        """`path` with the session's token, as the page asks for it."""
        return f"{path}{'&' if '?' in path else '?'}token={self.token}"

    def connect(self, **kwargs):
        kwargs.setdefault("token", self.token)
        return Page(self.host, self.port, **kwargs)


class LiveBench(BenchAddress):
    """`gaugebench serve` as a process of its own, on a free port, stopped
    as a program that starts it should: by closing its standard input."""

    def __init__(self, gaugebench, module, extra=(), cwd=None, wine="wine"):
        self.command = [wine, gaugebench, "serve", module, "--port", "0", "--until-input-ends", *extra]
        self.cwd = cwd
        self.killed = False

    def __enter__(self):
        self.process = subprocess.Popen(self.command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, cwd=self.cwd, text=True)
        line = self.process.stdout.readline()
        if not re.search(SERVING_ADDRESS, line):
            self.process.kill()
            raise RuntimeError(f"gaugebench serve printed no URL: {line!r} {self.process.stderr.read()}")
        BenchAddress.__init__(self, line)
        return self

    def alive(self):
        return self.process.poll() is None

    def stop(self, timeout=15):
        """Ends the bench cleanly (its input closed: it closes every socket
        and stops its host process) and returns its exit code; kills it only
        when it has not ended within `timeout` s (then `killed`). A killed
        Wine process now and then leaves its sockets to the Wine server, which
        then polls them without end and slows every later test."""
        if self.process.poll() is None:
            try:
                self.process.stdin.close()
            except OSError:
                pass
            try:
                self.process.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                self.killed = True
                self.process.kill()
                self.process.wait()
        return self.process.returncode

    def __exit__(self, *exc):
        self.stop()
        for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
            stream.close()


# --- figures, as the live benchmarks print them ------------------------------

# The host's frame period: 18 frames a second.
HOST_FRAME_MS = 1000 / 18


def percentile(values, fraction):
    """The value `fraction` of the way through `values` in order (nearest rank)."""
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def latency_summary(milliseconds):
    """Times in milliseconds as every benchmark prints them: median, 95th percentile, worst and best."""
    return (f"median {statistics.median(milliseconds):.1f} ms, "
            f"95th percentile {percentile(milliseconds, 0.95):.1f} ms, "
            f"worst {max(milliseconds):.1f} ms, best {min(milliseconds):.1f} ms")
