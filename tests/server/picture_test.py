"""Pictures as the bench sends them: after the first, whole, picture a page
is sent only the regions that changed, and what it draws of them is the
host's picture pixel for pixel: for a page there from the start, one that
joins late, one that read too slowly and missed pictures (it is sent the
regions changed since the picture it has), one that asks for the whole
picture, and after a reload. A partial picture is only ever drawn
on the picture it names (live_client.Canvas raises otherwise)."""
import os
import shutil
import statistics
import threading
import time
import unittest

from bench_paths import GAUGEBENCH, module, work_folder
from demo_panel import PANEL
from live_client import RUNS, Canvas, LiveBench, is_frame, is_type, keep_moving_the_handle


def draw_until(page, canvas, count=None, number=None, timeout=20):
    """Draws the pictures `page` receives until it has drawn `count` more, or picture `number`."""
    drawn = []
    deadline = time.monotonic() + timeout
    while (count is not None and len(drawn) < count) or (number is not None and canvas.number != number):
        message = page.receive(timeout=max(0.1, deadline - time.monotonic()))
        if is_frame(message):
            canvas.draw(message)
            drawn.append(message)
    return drawn


class PartialPictures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.bench = LiveBench(GAUGEBENCH, str(PANEL)).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.bench.__exit__(None, None, None)

    def setUp(self):
        self.pages = []
        self.mover = self.page()
        self.mover.send({"cmd": "resume"})
        self.stop = threading.Event()
        self.moving = threading.Thread(target=keep_moving_the_handle, args=(self.mover, self.stop))

    def tearDown(self):
        self.stop.set()
        if self.moving.ident:
            self.moving.join()
        for page in self.pages:
            page.close()

    def page(self, **kwargs):
        page = self.bench.connect(**kwargs)
        self.pages.append(page)
        return page

    def host_picture(self):
        """The host stops; then a page that opens is sent the host's picture, whole."""
        self.stop.set()
        self.moving.join()
        watcher = self.page()
        watcher.send({"cmd": "pause"})
        watcher.receive_until(lambda m: is_type("status")(m) and m["paused"])
        reference = self.page()
        picture = reference.receive_until(is_frame)
        self.assertTrue(picture.whole, "a page that opens is sent the whole picture")
        canvas = Canvas()
        canvas.draw(picture)
        return canvas

    def assert_shows(self, page, canvas, host, who):
        draw_until(page, canvas, number=host.number)
        self.assertEqual((canvas.width, canvas.height), (host.width, host.height), who)
        differing = sum(canvas.pixels[i:i + 3] != host.pixels[i:i + 3] for i in range(0, len(host.pixels), 3))
        self.assertEqual(differing, 0, f"{who}: {differing} pixels differ from the host's picture {host.number}")

    def test_early_and_late_pages_draw_the_hosts_picture_from_partial_ones(self):
        early, early_canvas = self.page(), Canvas()
        first = draw_until(early, early_canvas, count=1)[0]
        self.assertTrue(first.whole, "a page's first picture is whole")
        self.moving.start()
        seen = draw_until(early, early_canvas, count=25)
        shown_early = early_canvas.number
        late, late_canvas = self.page(), Canvas()
        joined = draw_until(late, late_canvas, count=1)[0]
        self.assertTrue(joined.whole, "a page that joins late is sent the whole picture")
        # No page took a whole picture since the first: the host encodes one when the late page needs it.
        self.assertGreaterEqual(joined.number, shown_early, "a page that joins late is sent the latest picture, "
                                                            "not an older one")
        seen += draw_until(early, early_canvas, count=10)
        draw_until(late, late_canvas, count=10)
        partial = [p for p in seen if not p.whole]
        self.assertGreater(len(partial), len(seen) // 2, "a page that keeps up is sent partial pictures")
        self.assertLess(statistics.mean(p.bytes for p in partial), first.bytes / 4,
                        "a partial picture of the moving handle is far smaller than the whole one")
        self.assertTrue(all(region[4] == RUNS for p in partial for region in p.regions),
                        "the moving handle's small regions come as runs of pixels, drawn at once")
        host = self.host_picture()
        self.assert_shows(early, early_canvas, host, "the page there from the start")
        self.assert_shows(late, late_canvas, host, "the page that joined late")

    def test_a_page_that_missed_pictures_is_sent_what_changed_since_the_one_it_has(self):
        slow, canvas = self.page(receive_buffer=4096), Canvas()
        draw_until(slow, canvas, count=1)
        self.moving.start()
        # It reads nothing while every page is sent large rules messages:
        # its connection backs up, and its pictures wait, the newest
        # replacing the last that has not gone.
        # (More than the system's socket buffers take: several MiB.)
        flooder = self.page()
        text = "\n".join(f"rule 0x{0x30000 + i:X} toggle {0x7000 + i}" for i in range(600))[:15000]
        text = text[:text.rfind("\n")]
        for _ in range(450):
            flooder.send({"cmd": "rules", "text": text})
            time.sleep(1 / 150)  # within the rate a page may send
        # The picture after those it missed holds the regions that changed
        # since the one it has, the missed ones' and its own: a partial
        # picture drawn on it (Canvas holds it to that).
        drawn = draw_until(slow, canvas, count=1)
        after_missed = lambda: [q for p, q in zip(drawn, drawn[1:]) if q.number > p.number + 1 and not q.whole]
        while not after_missed():
            drawn += draw_until(slow, canvas, count=1, timeout=30)
            self.assertLess(len(drawn), 500, "the slow page missed no picture, or was sent each one after those "
                                             "it missed whole")
        draw_until(slow, canvas, count=10)
        host = self.host_picture()
        self.assert_shows(slow, canvas, host, "the page that missed pictures")

    def test_a_page_that_asks_is_sent_the_whole_picture(self):
        page, canvas = self.page(), Canvas()
        draw_until(page, canvas, count=1)
        self.moving.start()
        draw_until(page, canvas, count=3)
        page.send({"cmd": "redraw"})
        asked = page.receive_until(lambda m: is_frame(m) and m.whole)
        canvas.draw(asked)
        host = self.host_picture()
        self.assert_shows(page, canvas, host, "the page that asked")


class Reload(unittest.TestCase):
    def test_a_reloaded_module_is_sent_whole(self):
        folder = work_folder("picture_reload")
        for name in ("cockpit.panel", "Dravon.gau", "Quellan.gau", "Brenlow.gau", "Vostrel.gau", "Audrel.dll"):
            shutil.copy(PANEL.parent / name, folder / name)
        served = folder / "Dravon.gau"
        with LiveBench(GAUGEBENCH, str(folder / "cockpit.panel")) as bench:
            page, canvas = bench.connect(), Canvas()
            draw_until(page, canvas, count=1)
            page.send({"cmd": "set", "var": 325, "value": 8000})
            moved = draw_until(page, canvas, count=1)[0]
            self.assertFalse(moved.whole, "the moved handle's picture is sent as its changed regions")
            stamp = served.stat().st_mtime + 5
            os.utime(served, (stamp, stamp))
            page.receive_until(lambda m: is_type("hello")(m) and m.get("reloaded"), timeout=30)
            after = page.receive_until(is_frame, timeout=20)
            self.assertTrue(after.whole, "the first picture of a reloaded module is whole")
            canvas.draw(after)
            page.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
