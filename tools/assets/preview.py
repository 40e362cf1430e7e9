"""Enlarged PNG previews and composites of the bitmaps."""

from pathlib import Path

from .brenlow import HANDLE_TRAVEL, HANDLE_X, HANDLE_Y
from .canvas import BLACK, Image
from .encoders import png_bytes
from .palette import indexed_to_image, reduce_to_palette
from .quellan import LEGENDS, LEGEND_POSITIONS, legend_file_name
from .table import bitmaps


PREVIEW_SCALE = 4
PREVIEW_PANEL = (92, 96, 104)  # what the transparent surround shows over in the composites


def scaled(image, factor):
    w, h = image.width, image.height
    pixels = []
    for y in range(h):
        row = [p for p in image.pixels[y * w:(y + 1) * w] for _ in range(factor)]
        pixels.extend(row * factor)
    return Image(w * factor, h * factor, pixels)


def composite(base, layers):
    """The host's drawing: base then each (image, x, y) with pure black transparent,
    over a panel colour so that the surround can be seen."""
    w, h = base.width, base.height
    pixels = [PREVIEW_PANEL if p == BLACK else p for p in base.pixels]
    for image, ox, oy in layers:
        for y in range(image.height):
            for x in range(image.width):
                p = image.pixels[y * image.width + x]
                if p != BLACK and 0 <= x + ox < w and 0 <= y + oy < h:
                    pixels[(y + oy) * w + x + ox] = p
    return Image(w, h, pixels)


def as_stored(bitmap):
    """The image after palette reduction, as the host will see it."""
    if bitmap.bits != 8:
        return bitmap.image
    palette, indices = reduce_to_palette(bitmap.image)
    return indexed_to_image(bitmap.image.width, bitmap.image.height, palette, indices)


def write_previews(folder):
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    stored = {b.path.name: as_stored(b) for b in bitmaps()}
    for name, image in stored.items():
        (folder / name.replace(".bmp", ".png")).write_bytes(png_bytes(scaled(image, PREVIEW_SCALE)))
    greens = [stored[legend_file_name(k, t, "green")] for k, t in enumerate(LEGENDS)]
    whites = [stored[legend_file_name(k, t, "white")] for k, t in enumerate(LEGENDS)]
    composites = {
        "composite_panel_green.png": composite(stored["panel_face.bmp"],
                                               [(g, x, y) for g, (x, y) in zip(greens, LEGEND_POSITIONS)]),
        "composite_panel_mixed.png": composite(stored["panel_face.bmp"],
                                               [(g if k % 3 == 0 else w, x, y) for k, (g, w, (x, y))
                                                in enumerate(zip(greens, whites, LEGEND_POSITIONS))]),
        "composite_spoiler_0.png": composite(stored["slot.bmp"], [(stored["handle.bmp"], HANDLE_X, HANDLE_Y)]),
        "composite_spoiler_188.png": composite(stored["slot.bmp"],
                                               [(stored["handle.bmp"], HANDLE_X, HANDLE_Y + HANDLE_TRAVEL)]),
        "composite_switch_down.png": composite(stored["switch_down.bmp"], []),
        "composite_switch_up.png": composite(stored["switch_down.bmp"], [(stored["switch_up.bmp"], 0, 0)]),
    }
    for name, image in composites.items():
        (folder / name).write_bytes(png_bytes(scaled(image, PREVIEW_SCALE)))
    print("previews written to %s" % folder)
