"""Sound synthesis.

Sound synthesis: a sound is a sum of voices started at given times; each
voice is a function of the time since its start, silent outside [0, dur).
"""

import math


RATE = 22050


def envelope(t, duration, attack=0.004, release=0.01):
    if t < 0 or t >= duration:
        return 0.0
    return min(1.0, t / attack, (duration - t) / release)


def chime(freq, duration, decay=0.25, partials=((1, 1.0), (2, 0.45), (3, 0.2), (4.1, 0.08))):
    """A struck chime: harmonic partials, the higher ones dying faster."""
    def voice(t):
        env = envelope(t, duration)
        if env == 0.0:
            return 0.0
        return env * sum(a * math.exp(-t * n / decay) * math.sin(2 * math.pi * freq * n * t) for n, a in partials)
    return voice


def beep(freq, duration, brightness=0.2):
    def voice(t):
        env = envelope(t, duration, 0.005, 0.02)
        if env == 0.0:
            return 0.0
        phase = 2 * math.pi * freq * t
        return env * (math.sin(phase) + brightness * math.sin(3 * phase) / 3)
    return voice


def buzz(freq, duration):
    """Band-limited square wave: a harsh warning buzzer."""
    def voice(t):
        env = envelope(t, duration, 0.005, 0.02)
        if env == 0.0:
            return 0.0
        return env * sum(math.sin(2 * math.pi * freq * n * t) / n for n in (1, 3, 5, 7, 9))
    return voice


class Noise:
    """Deterministic white noise in [-1, 1) from a 32-bit linear congruential generator."""

    def __init__(self, seed):
        self.state = seed

    def __call__(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 2 ** 31 - 1.0


def click(rate, seed=1, tone=2800.0, decay=0.004):
    """A mechanical click: a noise burst plus a short ring, both dying within a few ms."""
    noise = Noise(seed)
    table = [noise() for _ in range(int(rate * 0.05))]

    def voice(t):
        i = int(t * rate)
        if t < 0 or i >= len(table):
            return 0.0
        return math.exp(-t / decay) * (0.7 * table[i] + 0.6 * math.sin(2 * math.pi * tone * t))
    return voice


def render(count, voices, rate=RATE, peak=0.8):
    """Mixes (start time, voice) pairs into count samples, scaled to the given peak."""
    values = [sum(v(i / rate - start) for start, v in voices) for i in range(count)]
    top = max(abs(v) for v in values) or 1.0
    return [v * peak / top for v in values]


def loop_tone(count, voice, rate=RATE, peak=0.7):
    """A periodic signal rendered over exactly count samples; the caller
    chooses frequencies with whole cycles in count, so it loops seamlessly."""
    values = [voice(i / rate) for i in range(count)]
    top = max(abs(v) for v in values) or 1.0
    return [v * peak / top for v in values]


def clacker(count, pulses, rate=RATE):
    """Overspeed-clacker style pulse train whose pulses fit count exactly."""
    period = count // pulses
    ring = click(rate, seed=7, tone=1700.0, decay=0.006)
    return render(count, [(k * period / rate, ring) for k in range(pulses)], rate, 0.75)


def warble(t):
    """A two-tone warble (600 Hz +/- 120 Hz, 4 Hz): frequencies with whole cycles in 0.5 s."""
    phase = 2 * math.pi * 600 * t - 120 / 4 * math.cos(2 * math.pi * 4 * t)
    return math.sin(phase) + 0.25 * math.sin(2 * phase)


def seconds(s):
    return int(round(s * RATE))
