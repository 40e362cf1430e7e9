"""The live bench's speed, printed: the latency from a click sent by a page
to the changed frame that page receives (median and worst of a few hundred),
the same for a set, alone and while sixty other pages flood the bench with
hovers from processes of their own, and the frames per second the bench
holds on the demo panel with one page and with ten, with the bytes of
pictures each page is sent a second. A benchmark, not a test: it fails only
when the bench does not answer at all.

    /usr/bin/python3 tests/server/live_benchmark.py   (GAUGEBENCH, GAUGE_DIST_DIR as for the tests)
"""
import multiprocessing
import os
import random
import statistics
import threading
import time

from bench_paths import DIST, GAUGEBENCH, module
from live_client import (HOST_FRAME_MS, LiveBench, Page, is_frame, is_type, keep_moving_the_handle,
                         latency_summary)

CLICKS = 300
MEASURE_SECONDS = 10


def click_latency():
    with LiveBench(GAUGEBENCH, module("Dravon"), extra=("--event-rules", str(DIST / "cockpit_rules.scn"))) as bench:
        page = bench.connect()
        page.receive_until(is_frame)
        latencies = []
        for _ in range(CLICKS):
            time.sleep(random.uniform(0, HOST_FRAME_MS / 1000))  # clicks fall anywhere in the host's frame period
            sent = time.perf_counter()
            page.send({"cmd": "click", "x": 13, "y": 12})
            page.receive_until(is_frame, timeout=5)
            latencies.append((time.perf_counter() - sent) * 1000)
        page.close()
    return latencies


def frames_per_second(pages):
    """The demo panel's handle moved on every 20 ms, so every host frame changes."""
    with LiveBench(GAUGEBENCH, str(DIST / "cockpit.panel")) as bench:
        driver = bench.connect()
        watchers = [bench.connect() for _ in range(pages)]
        for watcher in watchers:
            watcher.receive_until(is_frame)
        stop = threading.Event()

        counts = []

        def watch(watcher):
            frames, first, last, sent = 0, None, None, 0
            deadline = time.perf_counter() + MEASURE_SECONDS
            while time.perf_counter() < deadline:
                message = watcher.receive(timeout=5)
                if is_frame(message):
                    frames += 1
                    sent += message.bytes
                    first = message.frame if first is None else first
                    last = message.frame
            counts.append((frames / MEASURE_SECONDS, (last - first) / MEASURE_SECONDS, sent / MEASURE_SECONDS))

        mover = threading.Thread(target=keep_moving_the_handle, args=(driver, stop))
        mover.start()
        threads = [threading.Thread(target=watch, args=(w,)) for w in watchers]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        stop.set()
        mover.join()
        for page in [driver, *watchers]:
            page.close()
    received = statistics.mean(c[0] for c in counts)
    host = statistics.mean(c[1] for c in counts)
    return received, host, min(c[0] for c in counts), statistics.mean(c[2] for c in counts)


def hover_flat_out(host, port, token, pages, ready, stop):
    """`pages` connections that each hover as fast as the bench lets them
    and read what comes back, until `stop`; a process of its own, so that
    the flood reaches the bench at its full rate and does not hold back the
    measuring page's own client."""
    floods = [Page(host, port, token=token) for _ in range(pages)]

    def flood(flooder):
        while not stop.is_set():
            try:
                flooder.send({"cmd": "hover", "x": 13, "y": 12})
                time.sleep(1 / 250)  # beyond the rate: the bench drops what is over
            except OSError:
                return

    def drain(flooder):
        while not stop.is_set():
            try:
                flooder.receive(timeout=1)
            except (TimeoutError, OSError, ValueError):
                pass

    for flooder in floods:
        for work in (flood, drain):
            threading.Thread(target=work, args=(flooder,), daemon=True).start()
    ready.set()
    stop.wait()
    os._exit(0)  # the threads may sit in a blocked send


def set_to_frame_among_busy_pages(busy=60, sets=100, pages_per_process=10):
    """One page sets the switch's variable and waits for the changed frame
    while `busy` other pages hover as fast as the bench lets them. The sets
    fall anywhere in the host's frame period, as a user's do."""
    with LiveBench(GAUGEBENCH, module("Dravon")) as bench:
        page = bench.connect()
        page.receive_until(is_frame)
        stop = multiprocessing.Event()
        floods = []
        for first in range(0, busy, pages_per_process):
            ready = multiprocessing.Event()
            process = multiprocessing.Process(target=hover_flat_out, args=(
                bench.host, bench.port, bench.token, min(pages_per_process, busy - first), ready, stop))
            process.start()
            floods.append((process, ready))
        for process, ready in floods:
            if not ready.wait(timeout=60):
                raise RuntimeError("the busy pages could not all connect")
        time.sleep(2)  # the floods are on
        latencies = []
        for i in range(sets):
            time.sleep(random.uniform(0, HOST_FRAME_MS / 1000))
            sent = time.perf_counter()
            page.send({"cmd": "set", "var": 123, "value": (i + 1) % 2})
            page.receive_until(is_frame, timeout=10)
            latencies.append((time.perf_counter() - sent) * 1000)
        stop.set()
        for process, _ in floods:
            process.join(timeout=10)
            if process.is_alive():
                process.kill()
        page.close()
    return latencies


def main():
    random.seed(16)
    latencies = click_latency()
    print(f"click to changed frame, {len(latencies)} clicks on Dravon.gau: "
          f"{latency_summary(latencies)} (host frame period {HOST_FRAME_MS:.1f} ms)")
    for busy in (0, 60):
        latencies = set_to_frame_among_busy_pages(busy)
        among = f"with {busy} other pages hovering as fast as allowed" if busy else "alone"
        print(f"set to changed frame on Dravon.gau {among}, {len(latencies)} sets: "
              f"{latency_summary(latencies)} (goal: 95th percentile under 100 ms with 60 busy pages)")
    for pages in (1, 10):
        received, host, slowest, sent = frames_per_second(pages)
        print(f"demo panel, {pages:2} page(s) open, every frame changed: host {host:.1f} frames/s, "
              f"each page received {received:.1f} frames/s (slowest page {slowest:.1f}), "
              f"{sent / 1024:.1f} KiB/s of pictures")


if __name__ == "__main__":
    main()
