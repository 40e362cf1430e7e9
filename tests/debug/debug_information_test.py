"""The debug information of every module build: beside the module, never in it.

Every build (release and checked) of every deliverable has NAME.gau.debug
beside it, holding DWARF for the module's own sections at the module's own
addresses, while the module file carries no debug section and is, but for
its link time stamps, byte for byte the module built without -g (Dravon
built both ways at one base).
"""

import argparse
import re
import struct
import subprocess
import sys
import unittest
from pathlib import Path

ARGS = None


def pe_header_offset(data):
    return struct.unpack_from("<I", data, 0x3C)[0]


def without_link_times(data):
    """The file with the fields a link's clock fills zeroed: the COFF header's
    time stamp, the optional header's checksum and the export directory's
    time stamp. All else of two links of the same code is the same."""
    data = bytearray(data)
    pe = pe_header_offset(data)
    data[pe + 8:pe + 12] = bytes(4)       # TimeDateStamp
    optional = pe + 24
    data[optional + 64:optional + 68] = bytes(4)  # CheckSum
    export_rva = struct.unpack_from("<I", data, optional + 96)[0]
    for name, _size, virtual, raw in sections(bytes(data)):
        if virtual <= export_rva < virtual + _size:
            at = raw + export_rva - virtual + 4  # export directory's TimeDateStamp
            data[at:at + 4] = bytes(4)
    return bytes(data)


def sections(data):
    """(name, virtual size, virtual address, raw offset) of each section."""
    pe = pe_header_offset(data)
    count = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    table = pe + 24 + optional_size
    result = []
    for i in range(count):
        name, vsize, vaddr, _rawsize, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
        result.append((name.rstrip(b"\0").decode(), vsize, vaddr, raw))
    return result


def objdump_sections(path):
    """{name: (size, VMA)} as objdump -h reads the file."""
    out = subprocess.run([ARGS.objdump, "-h", str(path)], capture_output=True, text=True, check=True).stdout
    found = {}
    for m in re.finditer(r"^\s*\d+\s+(\S+)\s+([0-9a-f]+)\s+([0-9a-f]+)", out, re.M):
        found[m.group(1)] = (int(m.group(2), 16), int(m.group(3), 16))
    return found


class DebugInformationTest(unittest.TestCase):
    def test_every_build_has_its_debug_information_beside_it(self):
        for module in map(Path, ARGS.builds):
            with self.subTest(module=str(module)):
                debug = Path(str(module) + ".debug")
                self.assertTrue(debug.is_file(), f"{debug} is missing")
                mine = objdump_sections(module)
                theirs = objdump_sections(debug)
                self.assertTrue(any(name.startswith(".debug_info") for name in theirs), f"{debug} holds no DWARF")
                self.assertFalse([n for n in mine if n.startswith(".debug")], f"{module} carries debug sections")
                for name in (".text", ".data"):
                    self.assertEqual(mine[name], theirs[name], f"{name} of {debug} is not {module}'s")

    def test_the_module_is_the_one_built_without_debug_information(self):
        release = Path(getattr(ARGS, "with")).read_bytes()
        plain = Path(ARGS.plain).read_bytes()
        self.assertEqual(len(release), len(plain))
        self.assertEqual(without_link_times(release), without_link_times(plain))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--with", required=True)
    parser.add_argument("--plain", required=True)
    parser.add_argument("--builds", nargs="+", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest])
