"""The live bench as a user sees it, in headless Chromium: the time from a
click to the changed pixel, and how far behind the host ten pages are after
a minute. A benchmark that prints figures, not a test: it fails only when
the bench does not answer at all.

Click to changed pixel is measured in the page: from the mousedown's
event.timeStamp to the first animation frame whose canvas shows the
switch's pixels changed, read every animation frame; real clicks (Selenium
sends them through the browser's input), 50 to 250 ms apart. Where the time
goes is printed beside it, from the page's own times of the picture that
showed the change: the press sent, that picture received, drawn, and shown.

    /usr/bin/python3 tests/browser/live_page_benchmark.py   (GAUGEBENCH, GAUGE_DIST_DIR as for the tests)
"""
import random
import statistics
import sys
import threading
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

from bench_paths import DIST, GAUGEBENCH, module
from browser import chromium
from live_client import HOST_FRAME_MS, LiveBench, is_frame, is_type, keep_moving_the_handle, latency_summary, percentile

CLICKS = 100
PAGES = 10
WATCH_SECONDS = 60
ZOOM = 2

# In the page: every mousedown on the canvas starts a measurement that ends
# at the first animation frame whose pixels in the box differ from those at
# the mousedown. Each click's times, from its mousedown: the press sent, the
# picture that changed the box received and drawn, and the animation frame
# that showed it (the click's latency).
MEASURE = """
const [x, y, w, h] = arguments;
const canvas = document.getElementById('panel');
const context = canvas.getContext('2d', { willReadFrequently: true });
const pixels = () => context.getImageData(x, y, w, h).data.join(',');
window.clickTimes = [];
canvas.addEventListener('mousedown', (event) => {
  const before = pixels();
  const start = event.timeStamp;
  const look = (now) => {
    if (pixels() === before) return requestAnimationFrame(look);
    const shown = liveBench.shownPicture;
    window.clickTimes.push([liveBench.pressSentAt, shown.receivedAt, shown.drawnAt, now].map((t) => t - start));
  };
  requestAnimationFrame(look);
}, true);
"""
# The steps of a click as the page sees them, between the times MEASURE keeps.
STEPS = ("mousedown to press sent", "to picture received (bench and host)", "to drawn", "to shown")


def open_page(url):
    driver = chromium()
    driver.get(url)
    WebDriverWait(driver, 30, poll_frequency=0.05).until(lambda d: d.execute_script("return liveBench.framesShown") > 0)
    return driver


def click_latencies(served, spot, box):
    """`CLICKS` real clicks at panel pixel `spot`; `box` (x, y, w, h) is where the picture changes."""
    with LiveBench(GAUGEBENCH, served, extra=("--event-rules", str(DIST / "cockpit_rules.scn"))) as bench:
        driver = open_page(bench.url)
        try:
            driver.execute_script(MEASURE, *box)
            canvas = driver.find_element(By.ID, "panel")
            size = canvas.size
            offset = (spot[0] * ZOOM + 1 - size["width"] // 2, spot[1] * ZOOM + 1 - size["height"] // 2)
            ActionChains(driver).move_to_element_with_offset(canvas, *offset).perform()
            rng = random.Random(24)
            for done in range(CLICKS):
                time.sleep(rng.uniform(0.05, 0.25))
                ActionChains(driver).click().perform()
                WebDriverWait(driver, 10, poll_frequency=0.01).until(
                    lambda d: d.execute_script("return window.clickTimes.length") > done)
            return driver.execute_script("return window.clickTimes")
        finally:
            driver.quit()


def pages_behind():
    """Ten pages on the demo panel while every host frame changes the picture."""
    with LiveBench(GAUGEBENCH, str(DIST / "cockpit.panel")) as bench:
        drivers = [open_page(bench.url) for _ in range(PAGES)]
        mover = bench.connect()
        watcher = bench.connect()
        stop = threading.Event()
        host = {"frame": 0}

        def watch():
            while not stop.is_set():
                message = watcher.receive(timeout=5)
                if is_type("status")(message):
                    host["frame"] = message["frame"]

        threads = [threading.Thread(target=keep_moving_the_handle, args=(mover, stop)), threading.Thread(target=watch)]
        for thread in threads:
            thread.start()
        try:
            time.sleep(WATCH_SECONDS)
            figures = []
            for driver in drivers:
                shown, told, dropped = driver.execute_script(
                    "return [liveBench.frame, liveBench.hostFrame, liveBench.framesDropped]")
                figures.append((host["frame"] - shown, told - shown, dropped))
            return figures
        finally:
            stop.set()
            for thread in threads:
                thread.join()
            for driver in drivers:
                driver.quit()
            mover.close()
            watcher.close()


def where_the_time_goes(times):
    """Each step's median and 95th percentile, in milliseconds."""
    steps = []
    for i, name in enumerate(STEPS):
        spent = [t[i] - (t[i - 1] if i else 0) for t in times]
        steps.append(f"{name} {statistics.median(spent):.1f} / {percentile(spent, 0.95):.1f}")
    return "  where the time goes (median / 95th percentile, ms): " + ", ".join(steps)


def main():
    dravon_on_panel = (24 + 13 * 2, 40 + 12 * 2)  # the switch, drawn twice its size at (24, 40)
    times = click_latencies(str(DIST / "cockpit.panel"), dravon_on_panel, (24, 40, 58, 52))
    print(f"click to changed pixel in Chromium, {len(times)} clicks on the demo panel's switch: "
          f"{latency_summary([t[-1] for t in times])} (host frame period {HOST_FRAME_MS:.1f} ms)")
    print(where_the_time_goes(times))
    alone = click_latencies(module("Dravon"), (13, 12), (0, 0, 29, 26))
    print(f"click to changed pixel in Chromium, {len(alone)} clicks on Dravon.gau alone: "
          f"{latency_summary([t[-1] for t in alone])}")
    print(where_the_time_goes(alone))
    figures = pages_behind()
    behind = [f[0] for f in figures]
    print(f"{PAGES} pages on the demo panel after {WATCH_SECONDS} s, every frame changed: frames behind the host "
          f"{behind} (worst {max(behind)}); behind what the page was told {[f[1] for f in figures]}; "
          f"stale pictures skipped {[f[2] for f in figures]}")
    sys.stdout.flush()


if __name__ == "__main__":
    main()
