"""png_to_bmp.py: the BMP a gauge's bitmap resource needs, from any PNG."""

import struct
import subprocess
import sys
import tempfile
import unittest
from random import Random
from pathlib import Path

from PIL import Image

TOOL = Path(__file__).resolve().parents[2] / "tools" / "png_to_bmp.py"
BLACK = (0, 0, 0)


def run(*args):
    return subprocess.run([sys.executable, str(TOOL), *map(str, args)], capture_output=True, text=True)


def bitmap_info(path):
    """(width, height, bits per pixel, compression, colours used) of a BMP."""
    data = path.read_bytes()
    width, height, _, bits, compression, _, _, _, colours = struct.unpack_from("<iiHHIIiiI", data, 18)
    return width, height, bits, compression, colours


class PngToBmpTest(unittest.TestCase):
    def setUp(self):
        self.folder_holder = tempfile.TemporaryDirectory()
        self.folder = Path(self.folder_holder.name)

    def tearDown(self):
        self.folder_holder.cleanup()

    def convert(self, picture, bits):
        source, output = self.folder / "picture.png", self.folder / "picture.bmp"
        picture.save(source)
        result = run(source, output, "--bits", bits)
        self.assertEqual(result.returncode, 0, result.stderr)
        return output, result

    def test_each_depth_is_written_as_the_host_reads_it(self):
        picture = Image.new("RGB", (7, 3), (10, 200, 30))
        for bits, colours in ((8, 256), (24, 0)):
            with self.subTest(bits=bits):
                output, _ = self.convert(picture, bits)
                self.assertEqual(bitmap_info(output), (7, 3, bits, 0, colours))
                self.assertEqual(Image.open(output).convert("RGB").getpixel((6, 2)), (10, 200, 30))

    def test_a_picture_of_few_colours_keeps_them_exactly(self):
        picture = Image.new("RGB", (16, 16))
        picture.putdata([(i, 255 - i, (7 * i) % 256) for i in range(256)])
        output, result = self.convert(picture, 8)
        self.assertEqual(list(Image.open(output).convert("RGB").getdata()), list(picture.getdata()))
        self.assertEqual(result.stderr, "")

    def test_transparent_pixels_become_the_transparent_black(self):
        picture = Image.new("RGBA", (4, 1))
        picture.putdata([(200, 0, 0, 0), (200, 0, 0, 127), (200, 0, 0, 128), (0, 0, 255, 255)])
        for bits in (8, 24):
            with self.subTest(bits=bits):
                output, _ = self.convert(picture, bits)
                self.assertEqual(list(Image.open(output).convert("RGB").getdata()),
                                 [BLACK, BLACK, (200, 0, 0), (0, 0, 255)])

    def test_reducing_to_256_colours_makes_black_of_black_pixels_only(self):
        # Thousands of colours, and a few black pixels beside a few a step
        # from black, which a plain reduction merges into one dark grey.
        random = Random(3)
        pixels = [BLACK] * 5 + [(0, 0, 1)] * 5
        pixels += [(random.randrange(30, 256), random.randrange(256), random.randrange(256)) for _ in range(4086)]
        picture = Image.new("RGB", (64, 64))
        picture.putdata(pixels)
        output, result = self.convert(picture, 8)
        converted = list(Image.open(output).convert("RGB").getdata())
        originally_black = [pixel == BLACK for pixel in picture.getdata()]
        self.assertEqual([pixel == BLACK for pixel in converted], originally_black)
        self.assertIn("reduced to 256", result.stderr)

    def test_bad_input_is_named_with_exit_1(self):
        text = self.folder / "text.png"
        text.write_text("not a picture")
        for source, expected in ((text, "cannot read"), (self.folder / "absent.png", "cannot read")):
            with self.subTest(source=source.name):
                result = run(source, self.folder / "out.bmp", "--bits", 8)
                self.assertEqual(result.returncode, 1)
                self.assertIn(f"{expected} {source}", result.stderr)

    def test_a_depth_other_than_8_or_24_is_a_usage_error(self):
        result = run(self.folder / "a.png", self.folder / "a.bmp", "--bits", 4)
        self.assertEqual(result.returncode, 2)


if __name__ == "__main__":
    unittest.main()
