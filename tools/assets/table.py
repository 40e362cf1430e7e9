"""The asset table: every file this package writes, in a fixed order."""

from collections import namedtuple

from .brenlow import draw_handle, draw_slot
from .dravon import draw_switch
from .encoders import bmp24_bytes, bmp8_bytes, pcm16, wav_bytes
from .paths import GAUGES
from .quellan import GREEN, LEGENDS, WHITE, draw_face, draw_legend, legend_file_name
from .synth import RATE
from .vostrel import DEMO_LEVEL, DEMO_SOUNDS, OUTER_SOUNDS, SOUND_BITMAP_COLOURS, outer_sound_bytes, plain_image


Bitmap = namedtuple("Bitmap", "path image bits")     # bits: 8 (palette) or 24
Sound = namedtuple("Sound", "path rate channels bits data_size contents")  # contents: the whole file


def bitmaps():
    switch = GAUGES / "autothrottle_switch" / "bitmaps"
    spoiler = GAUGES / "spoiler_lever" / "bitmaps"
    panel = GAUGES / "autopilot_panel" / "bitmaps"
    sound = GAUGES / "sound" / "bitmaps"
    yield Bitmap(switch / "switch_down.bmp", draw_switch(False), 8)
    yield Bitmap(switch / "switch_up.bmp", draw_switch(True), 8)
    yield Bitmap(spoiler / "slot.bmp", draw_slot(), 8)
    yield Bitmap(spoiler / "handle.bmp", draw_handle(), 8)
    yield Bitmap(panel / "panel_face.bmp", draw_face(), 8)
    for colour_name, colour in (("white", WHITE), ("green", GREEN)):
        for k, text in enumerate(LEGENDS):
            yield Bitmap(panel / legend_file_name(k, text, colour_name), draw_legend(text, colour), 8)
    for number, colour in SOUND_BITMAP_COLOURS.items():
        yield Bitmap(sound / ("bitmap_%d.bmp" % number), plain_image(29, 29, colour), 24)


def sounds():
    folder = GAUGES / "sound" / "sounds"
    for name, rate, channels, bits, size, make in OUTER_SOUNDS:
        data = outer_sound_bytes(rate, channels, bits, size, make)
        yield Sound(folder / name, rate, channels, bits, size, data)
    folder = GAUGES / "sound" / "demo_sounds"
    for k, make in DEMO_SOUNDS.items():
        values = [v * DEMO_LEVEL for v in make()]
        yield Sound(folder / ("kvt%d.wav" % k), RATE, 1, 16, 2 * len(values), wav_bytes(RATE, 1, 16, pcm16(values)))


def encode_bitmap(bitmap):
    return bmp8_bytes(bitmap.image) if bitmap.bits == 8 else bmp24_bytes(bitmap.image)


def build_all():
    """Every asset as (path, bytes), in a fixed order."""
    files = [(b.path, encode_bitmap(b)) for b in bitmaps()]
    files += [(s.path, s.contents) for s in sounds()]
    return files
