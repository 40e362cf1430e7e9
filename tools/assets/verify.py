"""Verification of the asset files on disk."""

import struct

from .brenlow import GRIP_BOTTOM, HANDLE_TRAVEL, HANDLE_X, HANDLE_Y, SLOT_BOTTOM, SLOT_CHANNEL, SLOT_TOP, STEM, STEM_BOTTOM
from .canvas import BLACK, Image
from .encoders import BMP_FILE_HEADER, BMP_INFO_HEADER, row_stride
from .paths import GAUGES, REPO
from .table import bitmaps, build_all, sounds


def read_bmp(data):
    """Parses a BMP as written above; returns (header fields, Image)."""
    magic, file_size, _, _, offset = struct.unpack_from("<2sIHHI", data, 0)
    (info_size, width, height, planes, bits, compression, image_size,
     _, _, colours_used, _) = struct.unpack_from("<IiiHHIIiiII", data, BMP_FILE_HEADER)
    header = dict(magic=magic, file_size=file_size, offset=offset, info_size=info_size, width=width,
                  height=height, planes=planes, bits=bits, compression=compression,
                  image_size=image_size, colours_used=colours_used)
    stride = row_stride(width, bits)
    pixels = []
    if bits == 8:
        base = BMP_FILE_HEADER + info_size
        palette = [(data[base + 4 * i + 2], data[base + 4 * i + 1], data[base + 4 * i]) for i in range(colours_used)]
        for y in reversed(range(height)):
            row = data[offset + y * stride: offset + y * stride + width]
            pixels.extend(palette[i] for i in row)
    else:
        for y in reversed(range(height)):
            row = data[offset + y * stride: offset + y * stride + 3 * width]
            pixels.extend((row[i + 2], row[i + 1], row[i]) for i in range(0, 3 * width, 3))
    return header, Image(width, height, pixels)


def bmp_header_problems(header, data, bitmap):
    w, h = bitmap.image.width, bitmap.image.height
    stride = row_stride(w, bitmap.bits)
    palette_count = 256 if bitmap.bits == 8 else 0
    expected = dict(magic=b"BM", file_size=len(data), info_size=BMP_INFO_HEADER, width=w, height=h,
                    planes=1, bits=bitmap.bits, compression=0, image_size=stride * h,
                    colours_used=palette_count,
                    offset=BMP_FILE_HEADER + BMP_INFO_HEADER + 4 * palette_count)
    problems = ["%s is %r, expected %r" % (k, header[k], v) for k, v in expected.items() if header[k] != v]
    if header["offset"] + stride * h != len(data):
        problems.append("pixel data does not end at the end of the file")
    return problems


def enclosed_black_pixels(image):
    """Pure black pixels that cannot be reached from the border through pure
    black: holes that the host would show as transparent inside an object."""
    w, h = image.width, image.height
    black = [p == BLACK for p in image.pixels]
    reached = [False] * (w * h)
    stack = [i for i in range(w * h) if black[i] and (i % w in (0, w - 1) or i // w in (0, h - 1))]
    for i in stack:
        reached[i] = True
    while stack:
        i = stack.pop()
        x, y = i % w, i // w
        for nx, ny in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)):
            j = ny * w + nx
            if 0 <= nx < w and 0 <= ny < h and black[j] and not reached[j]:
                reached[j] = True
                stack.append(j)
    return sum(1 for i in range(w * h) if black[i] and not reached[i])


def content_problems(bitmap, image):
    name = bitmap.path.name
    colours = set(image.pixels)
    if name.startswith("legend_"):
        family = (lambda c: c[0] == c[1] == c[2]) if name.endswith("_white.bmp") else (lambda c: c[0] == c[2] == 0)
        if not all(family(c) for c in colours):
            return ["legend holds colours outside its white or green ramp"]
        if len(colours) < 8:
            return ["legend letters are not anti-aliased"]
        return []
    if name.startswith("bitmap_"):
        return [] if len(colours) == 1 else ["sound bitmap is not a single colour"]
    problems = []
    if enclosed_black_pixels(image):
        problems.append("%d pure black pixels lie inside the drawing" % enclosed_black_pixels(image))
    if image.pixels[0] != BLACK:
        problems.append("the surround is not pure black")
    return problems


def switch_cover_problems(down, up):
    """The up icon is drawn over the down background: wherever the background
    shows something, the icon must be opaque, or the down lever shows through."""
    leaks = sum(1 for d, u in zip(down.pixels, up.pixels) if d != BLACK and u == BLACK)
    return ["%d pixels of the down lever show through the up icon" % leaks] if leaks else []


def stem_alignment_problems():
    """The stem must run inside the channel over the whole travel."""
    problems = []
    stem = (HANDLE_X + STEM[0], HANDLE_X + STEM[1])
    if not (SLOT_CHANNEL[0] < stem[0] and stem[1] < SLOT_CHANNEL[1]):
        problems.append("the handle's stem (columns %d-%d) does not lie in the slot channel (%d-%d)"
                        % (stem + SLOT_CHANNEL))
    if not (SLOT_TOP <= HANDLE_Y + GRIP_BOTTOM and HANDLE_Y + HANDLE_TRAVEL + STEM_BOTTOM <= SLOT_BOTTOM + 2):
        problems.append("the handle's stem leaves the slot channel at one end of the travel")
    return problems


def wav_problems(data, sound):
    fields = struct.unpack_from("<4sI4s4sIHHIIHH4sI", data, 0)
    (riff, riff_size, wave, fmt, fmt_size, tag, channels, rate, byte_rate, block, bits, data_tag, size) = fields
    block_expected = sound.channels * sound.bits // 8
    expected = [(riff, b"RIFF"), (riff_size, len(data) - 8), (wave, b"WAVE"), (fmt, b"fmt "), (fmt_size, 16),
                (tag, 1), (channels, sound.channels), (rate, sound.rate), (block, block_expected),
                (byte_rate, sound.rate * block_expected), (bits, sound.bits), (data_tag, b"data"),
                (size, sound.data_size), (len(data), 44 + sound.data_size)]
    return ["header field is %r, expected %r" % (got, want) for got, want in expected if got != want]


def demo_problems(sound):
    if "demo_sounds" not in sound.path.parts:
        return []
    duration = sound.data_size / (2 * sound.rate)
    return [] if 0.2 <= duration <= 1.0 else ["lasts %.3f s, outside 0.2 to 1.0 s" % duration]


def verify():
    fresh = dict(build_all())
    problems = []

    def report(path, found):
        problems.extend("%s: %s" % (path.relative_to(REPO), p) for p in found)

    images = {}
    for bitmap in bitmaps():
        if not bitmap.path.exists():
            report(bitmap.path, ["missing; run tools/make_assets.py"])
            continue
        data = bitmap.path.read_bytes()
        header, image = read_bmp(data)
        images[bitmap.path.name] = image
        report(bitmap.path, bmp_header_problems(header, data, bitmap) + content_problems(bitmap, image))
        if data != fresh[bitmap.path]:
            report(bitmap.path, ["differs from a fresh build; run tools/make_assets.py"])
    if "switch_down.bmp" in images and "switch_up.bmp" in images:
        report(GAUGES / "autothrottle_switch", switch_cover_problems(images["switch_down.bmp"], images["switch_up.bmp"]))
    report(GAUGES / "spoiler_lever", stem_alignment_problems())
    for sound in sounds():
        if not sound.path.exists():
            report(sound.path, ["missing; run tools/make_assets.py"])
            continue
        data = sound.path.read_bytes()
        report(sound.path, wav_problems(data, sound) + demo_problems(sound))
        if data != sound.contents:
            report(sound.path, ["differs from a fresh build; run tools/make_assets.py"])
    for p in problems:
        print(p)
    print("verify: %d files checked, %s" % (len(fresh), "all good" if not problems else "%d problems" % len(problems)))
    return not problems
