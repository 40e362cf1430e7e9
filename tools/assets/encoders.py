"""File encoders: BMP, PNG and PCM WAVE."""

import math
import struct
import zlib

from .palette import reduce_to_palette


BMP_FILE_HEADER = 14
BMP_INFO_HEADER = 40
PELS_PER_METRE = 2835  # 72 dpi


def bmp_headers(width, height, bits, palette_count, image_size):
    offset = BMP_FILE_HEADER + BMP_INFO_HEADER + 4 * palette_count
    file_header = struct.pack("<2sIHHI", b"BM", offset + image_size, 0, 0, offset)
    info_header = struct.pack("<IiiHHIIiiII", BMP_INFO_HEADER, width, height, 1, bits, 0, image_size,
                              PELS_PER_METRE, PELS_PER_METRE, palette_count, 0)
    return file_header + info_header


def row_stride(width, bits):
    return (width * bits // 8 + 3) & ~3


def bmp8_bytes(image):
    palette, indices = reduce_to_palette(image)
    w, h = image.width, image.height
    pad = bytes(row_stride(w, 8) - w)
    rows = [bytes(indices[y * w:(y + 1) * w]) + pad for y in reversed(range(h))]
    palette_bytes = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    pixel_bytes = b"".join(rows)
    return bmp_headers(w, h, 8, 256, len(pixel_bytes)) + palette_bytes + pixel_bytes


def bmp24_bytes(image):
    w, h = image.width, image.height
    pad = bytes(row_stride(w, 24) - 3 * w)
    rows = [b"".join(bytes((b, g, r)) for r, g, b in image.pixels[y * w:(y + 1) * w]) + pad
            for y in reversed(range(h))]
    pixel_bytes = b"".join(rows)
    return bmp_headers(w, h, 24, 0, len(pixel_bytes)) + pixel_bytes


def png_bytes(image):
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    w, h = image.width, image.height
    raw = b"".join(b"\x00" + bytes(v for p in image.pixels[y * w:(y + 1) * w] for v in p) for y in range(h))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def wav_bytes(rate, channels, bits, data):
    """Canonical 44-byte-header PCM RIFF WAVE."""
    block = channels * bits // 8
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * block, block, bits)
    return (b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE"
            + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data)


def pcm16(values):
    return struct.pack("<%dh" % len(values), *(max(-32767, min(32767, int(math.floor(v * 32767 + 0.5))))
                                               for v in values))


def pcm8(values):
    return bytes(max(1, min(255, 128 + int(math.floor(v * 127 + 0.5)))) for v in values)
