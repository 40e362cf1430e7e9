#!/usr/bin/env python3
"""Converts a PNG picture into the BMP that a gauge's bitmap resource holds.

    png_to_bmp.py SOURCE.png OUTPUT.bmp --bits 8|24

--bits 8   8 bits per pixel with a 256-entry palette (what most gauge
           bitmaps are). A picture of at most 256 colours keeps them
           exactly; one with more is reduced to 256 without dithering, and
           the tool says so.
--bits 24  24 bits per pixel, no palette.

Pure black (0, 0, 0) is the host's transparent colour. Pixels whose alpha is
below half become pure black; no other pixel is turned into pure black by
the colour reduction, so only what the author drew black or transparent is
left out of the drawing. Rows are stored bottom-up, uncompressed, as the
host reads them. Exit 0 on success, 1 when the picture cannot be read or
written (the message names the file), 2 on a usage error.

Needs Pillow (Debian: python3-pil).
"""
import argparse
import sys

BLACK = (0, 0, 0)
# Stands in for a colour that the reduction would have made pure black.
NEAR_BLACK = (1, 1, 1)
PALETTE_ENTRIES = 256


def fail(message):
    print(f"png_to_bmp: {message}", file=sys.stderr)
    sys.exit(1)


def opaque_rgb(image):
    """The picture as RGB, with every mostly transparent pixel pure black."""
    rgba = image.convert("RGBA")
    rgb = rgba.convert("RGB")
    alpha = rgba.getchannel("A")
    transparent = alpha.point(lambda a: 255 if a < 128 else 0)
    rgb.paste(BLACK, mask=transparent)
    return rgb


def exact_palette_image(Image, rgb, colours):
    """An indexed picture with the picture's own colours, black first."""
    ordered = sorted(colours, key=lambda c: (c != BLACK, c))
    index = {colour: i for i, colour in enumerate(ordered)}
    indexed = Image.new("P", rgb.size)
    indexed.putdata([index[pixel] for pixel in rgb.getdata()])
    return indexed, ordered


def reduced_palette_image(Image, rgb):
    """At most 256 colours, pure black kept at index 0 for exactly the pixels
    that were pure black, and no other pixel mapped to it."""
    black_mask = [pixel == BLACK for pixel in rgb.getdata()]
    quantized = rgb.quantize(PALETTE_ENTRIES - 1, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    flat = quantized.getpalette()[:3 * (PALETTE_ENTRIES - 1)]
    palette = [BLACK]
    for i in range(0, len(flat), 3):
        colour = tuple(flat[i:i + 3])
        palette.append(NEAR_BLACK if colour == BLACK else colour)
    indexed = Image.new("P", rgb.size)
    indexed.putdata([0 if black else i + 1 for i, black in zip(quantized.getdata(), black_mask)])
    return indexed, palette


def to_indexed(Image, rgb, source):
    colours = rgb.getcolors(maxcolors=PALETTE_ENTRIES)
    if colours is not None:
        return exact_palette_image(Image, rgb, [colour for _, colour in colours])
    count = len(rgb.getcolors(maxcolors=rgb.width * rgb.height))
    print(f"png_to_bmp: {source} has {count} colours; reduced to {PALETTE_ENTRIES} for an 8-bit bitmap "
          "(draw it with fewer colours, or ask for --bits 24, to keep them)", file=sys.stderr)
    return reduced_palette_image(Image, rgb)


def convert(source, output, bits):
    try:
        from PIL import Image
    except ImportError:
        fail("needs Pillow: install python3-pil (Debian) or run tools/setup.sh")
    try:
        with Image.open(source) as picture:
            picture.load()
            rgb = opaque_rgb(picture)
    except (OSError, ValueError) as error:
        fail(f"cannot read {source}: {error}")
    if bits == 24:
        result = rgb
    else:
        result, palette = to_indexed(Image, rgb, source)
        padded = list(palette) + [BLACK] * (PALETTE_ENTRIES - len(palette))
        result.putpalette([channel for colour in padded for channel in colour])
    try:
        result.save(output, format="BMP")
    except OSError as error:
        fail(f"cannot write {output}: {error}")


def main(argv):
    parser = argparse.ArgumentParser(
        description="Converts a PNG picture into an 8-bit (palette) or 24-bit BMP for a gauge's bitmap resource.")
    parser.add_argument("source", help="the PNG picture")
    parser.add_argument("output", help="the BMP file to write")
    parser.add_argument("--bits", type=int, choices=(8, 24), required=True,
                        help="8: 256-entry palette; 24: true colour")
    args = parser.parse_args(argv)
    convert(args.source, args.output, args.bits)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
