"""module_size.py --documented-in: a page's module size is the build's figure."""

import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOL = Path(__file__).resolve().parents[2] / "tools" / "module_size.py"


def fake_module(path, total, resources):
    """A file of `total` bytes whose PE section table holds one .rsrc section of `resources` raw bytes."""
    pe = 0x40
    data = bytearray(total)
    data[:2] = b"MZ"
    struct.pack_into("<I", data, 0x3C, pe)
    data[pe:pe + 4] = b"PE\0\0"
    struct.pack_into("<HH", data, pe + 4, 0x14C, 1)  # machine, one section
    struct.pack_into("<H", data, pe + 20, 0)  # no optional header
    section = pe + 24
    data[section:section + 8] = b".rsrc\0\0\0"
    struct.pack_into("<I", data, section + 16, resources)
    path.write_bytes(bytes(data))


class DocumentedModuleSizeTest(unittest.TestCase):
    def test_the_page_agrees_with_the_build_or_the_tool_names_its_line(self):
        built = "module size Gauge.gau: 1024 bytes = 512 resources + 512 code and data"
        cases = [
            ("the page's figure is the build's", f"Intro\n\n    {built}\n", 0, None),
            ("the page's figure is older than the build", "Intro\n\n    module size Gauge.gau: 900 bytes = 512 "
             "resources + 388 code and data\n", 1,
             "page.md:3 says `module size Gauge.gau: 900 bytes = 512 resources + 388 code and data`, but the "
             f"build made `{built}`: copy the build's line into"),
            ("the page gives no figure for the module", "module size Other.gau: 1 bytes = 0 resources + 1 code "
             "and data\n", 1, f"gives no size for Gauge.gau; add the build's line: {built}"),
        ]
        with tempfile.TemporaryDirectory() as folder:
            module, page = Path(folder) / "Gauge.gau", Path(folder) / "page.md"
            fake_module(module, 1024, 512)
            for name, text, status, message in cases:
                with self.subTest(name):
                    page.write_text(text)
                    result = subprocess.run([sys.executable, str(TOOL), "--documented-in", str(page), str(module)],
                                            capture_output=True, text=True, cwd=folder)
                    self.assertEqual(result.returncode, status, result.stderr)
                    if message:
                        self.assertIn(message, result.stderr)


if __name__ == "__main__":
    unittest.main()
