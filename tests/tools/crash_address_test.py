"""crash_address.py on a link map of the shape the module builds write."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOL = Path(__file__).resolve().parents[2] / "tools" / "crash_address.py"

# Discarded sections come first and carry no addresses; long section names put
# the address on the next line; global symbols sit inside plain .text.
MAP = """\
Discarded input sections

 .text$_ZN12_GLOBAL__N_16unusedEv
                0x00000000       0x10 a.obj

Linker script and memory map

                0x70000000                __image_base__ = 0x70000000
 .text          0x70001000      0x200
 .text          0x70001000       0x40 libgcc.a(_udivdi3.o)
                0x70001000                ___udivdi3
 .text$DllMain  0x70001040        0x8 module.obj
                0x70001040                _DllMain@12
 .text$_ZN12_GLOBAL__N_118spoiler_lever_y_cbEP10MODULE_VAR
                0x70001048       0x3c spoiler_lever.obj
 .rdata         0x70002000       0x20 spoiler_lever.obj
"""


def run(*args):
    return subprocess.run([sys.executable, str(TOOL), *args], capture_output=True, text=True)


class CrashAddressTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.map = Path(cls.folder.name) / "Brenlow.map"
        cls.map.write_text(MAP)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_names_the_function_and_the_offset_into_it(self):
        cases = [
            ("Brenlow.gau+0x1048", "spoiler_lever_y_cb(MODULE_VAR*)+0x0"),
            ("Brenlow.gau+0x1083", "spoiler_lever_y_cb(MODULE_VAR*)+0x3B"),
            ("0x1044", "DllMain+0x4"),
            ("0x1010", "___udivdi3+0x10"),
        ]
        for offset, expected in cases:
            with self.subTest(offset=offset):
                result = run(str(self.map), offset)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(expected, result.stdout)

    def test_an_offset_outside_every_function_is_said_so(self):
        cases = [
            ("0x10", "before the code"),
            ("Brenlow.gau+0x1084", "just past the last function"),
            ("0x1100", "in .text, beyond every function"),
            ("0x2010", "in .rdata"),
        ]
        for offset, where in cases:
            with self.subTest(where=where):
                result = run(str(self.map), offset)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn("lies outside every function of the map", result.stdout)

    def test_bad_arguments_and_files(self):
        self.assertEqual(run(str(self.map), "twelve").returncode, 2)
        self.assertEqual(run("--help").returncode, 0)
        missing = run(str(Path(self.folder.name) / "none.map"), "0x10")
        self.assertEqual(missing.returncode, 1)
        self.assertIn("cannot read the map file", missing.stderr)


if __name__ == "__main__":
    unittest.main()
