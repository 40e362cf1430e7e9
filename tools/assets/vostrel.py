"""The sound gauge's bitmaps, its SOUND resources and its demo sounds."""

from .canvas import BLACK, Image
from .encoders import pcm16, pcm8, wav_bytes
from .synth import RATE, beep, buzz, chime, clacker, click, loop_tone, render, seconds, warble


SOUND_BITMAP_COLOURS = {4352: BLACK, 4353: BLACK, 4354: BLACK, 4357: BLACK,
                        4358: (192, 192, 192), 4359: (0, 255, 0), 4360: (255, 0, 0)}


def plain_image(width, height, colour):
    return Image(width, height, [colour] * (width * height))


# The demo sounds play over one another (a scenario may start several in one
# frame and the looping ones keep going), so each is kept well below full
# scale to leave the library's mix headroom.
DEMO_LEVEL = 0.4

DEMO_SOUNDS = {  # kvt<k>.wav: short, each recognisably different
    1: lambda: render(seconds(0.6), [(0, chime(1046.5, 0.6))]),
    2: lambda: render(seconds(0.6), [(0, chime(880.0, 0.6))]),
    3: lambda: render(seconds(0.9), [(0, chime(1046.5, 0.45)), (0.42, chime(784.0, 0.48))]),
    4: lambda: render(seconds(0.9), [(0, chime(784.0, 0.45)), (0.42, chime(1046.5, 0.48))]),
    5: lambda: render(seconds(1.0), [(0, chime(659.3, 0.3)), (0.28, chime(784.0, 0.3)), (0.56, chime(1046.5, 0.44))]),
    6: lambda: render(seconds(0.2), [(0, click(RATE))]),
    7: lambda: render(seconds(0.25), [(0, click(RATE, 3)), (0.09, click(RATE, 5))]),
    8: lambda: render(seconds(0.5), [(0, beep(440.0, 0.5, 0.4))]),
    9: lambda: render(seconds(0.3), [(0, beep(1200.0, 0.3))]),
    10: lambda: render(seconds(0.45), [(0, beep(1000.0, 0.15)), (0.25, beep(1000.0, 0.15))]),
    11: lambda: render(seconds(0.5), [(0, buzz(280.0, 0.5))]),
    12: lambda: render(seconds(1.0), [(0, chime(659.3, 0.5, 0.4)), (0.45, chime(523.3, 0.55, 0.4))]),
    13: lambda: render(seconds(0.6), [(k * 0.1, beep(800.0 if k % 2 == 0 else 600.0, 0.1)) for k in range(6)]),
    14: lambda: render(seconds(0.3), [(0, chime(2093.0, 0.3, 0.08))]),
    15: lambda: clacker(seconds(0.5), 8),
    16: lambda: loop_tone(seconds(0.5), warble),
}

def stereo_chime(frames):
    """Two-tone chime, the high note left of centre and the low note right of it."""
    high, low = chime(1174.7, 0.45), chime(880.0, frames / RATE - 0.42)
    left = render(frames, [(0, high), (0.42, lambda t: 0.5 * low(t))])
    right = render(frames, [(0, lambda t: 0.5 * high(t)), (0.42, low)])
    return [v for pair in zip(left, right) for v in pair]


# The "SOUND" resources: four recordings of fixed formats and data sizes.
# (file name, rate, channels, bits, data bytes, maker of the frames' samples, channels interleaved)
OUTER_SOUNDS = (
    ("sound_outer_a.wav", 22050, 1, 8, 1914, lambda n: render(n, [(0, click(22050, 11))])),
    ("sound_outer_b.wav", 11025, 1, 16, 32996,
     lambda n: render(n, [(k * 0.5, buzz(330.0 if k % 2 == 0 else 262.0, 0.46)) for k in range(3)], 11025)),
    ("sound_outer_c.wav", 22050, 2, 16, 80764, stereo_chime),
    ("sound_outer_d.wav", 22050, 1, 16, 27312, lambda n: render(n, [(0, chime(987.8, n / 22050, 0.2))])),
)


def outer_sound_bytes(rate, channels, bits, size, make):
    frames = size // (channels * bits // 8)
    values = make(frames)
    return wav_bytes(rate, channels, bits, pcm8(values) if bits == 8 else pcm16(values))
