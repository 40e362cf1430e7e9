"""Writes the hostile files that gaugebench must refuse with a clear error:
files that are not gauge modules (text, empty, random bytes, damaged PE
headers, a real module cut short at several lengths) and scenario files with
binary garbage, NUL bytes, huge lines and very long numbers.

usage: make_hostile_files.py OUT_DIR MODULE.gau
"""
import os
import random
import struct
import sys

SEED = 20240611


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def not_modules(folder, module):
    rng = random.Random(SEED)
    write(os.path.join(folder, "text.gau"), b"This text file is not a gauge module.\r\n" * 20)
    write(os.path.join(folder, "empty.gau"), b"")
    write(os.path.join(folder, "random.gau"), bytes(rng.randrange(256) for _ in range(8192)))
    write(os.path.join(folder, "mz_random.gau"), b"MZ" + bytes(rng.randrange(256) for _ in range(8190)))
    # A PE whose header offset points far beyond the file.
    lfanew = bytearray(module)
    lfanew[0x3C:0x40] = struct.pack("<I", 0x7FFFFFF0)
    write(os.path.join(folder, "header_offset_beyond.gau"), bytes(lfanew))
    # Every byte after the DOS header random: signature and headers garbage.
    garbage = bytearray(module[:0x40]) + bytes(rng.randrange(256) for _ in range(len(module) - 0x40))
    write(os.path.join(folder, "pe_garbage.gau"), bytes(garbage))
    lengths = {"2": 2, "64": 64, "300": 300, "1024": 1024, "half": len(module) // 2, "last_byte": len(module) - 1}
    for name, length in lengths.items():
        write(os.path.join(folder, "truncated_%s.gau" % name), module[:length])


def scenarios(folder):
    rng = random.Random(SEED + 1)
    write(os.path.join(folder, "good.scn"), b"frames 1\n")
    write(os.path.join(folder, "binary.scn"), bytes(rng.randrange(256) for _ in range(16384)))
    write(os.path.join(folder, "nul_bytes.scn"),
          b"frames 1\x00\n\x00\x00\x00\nset 123\x00 1\nclick 1 1\x00right\n")
    write(os.path.join(folder, "huge_line.scn"), b"set 123 " + b"9" * (4 << 20) + b"\n")
    write(os.path.join(folder, "huge_word.scn"), b"frames 1\n" + b"x" * (4 << 20) + b"\n")
    long_numbers = [
        b"frames 99999999999999999999999999999999",
        b"set 123 1e999999999",
        b"set 4294967296 1",
        b"set 99999999999999999999 1",
        b"click 99999999999 1",
        b"click -99999999999 1",
        b"failure 0x1000000000000 on",
        b"set 123 " + b"1" * 100000 + b"x",
        b"expect event 0x" + b"F" * 5000,
        b"hold 1 1 " + b"7" * 5000,
    ]
    write(os.path.join(folder, "long_numbers.scn"), b"\n".join(long_numbers) + b"\n")
    write(os.path.join(folder, "many_bad_lines.scn"), b"frobnicate 1 2 3\n" * 20000)
    write(os.path.join(folder, "utf16.scn"), "frames 1\r\nclick 1 1\r\n".encode("utf-16"))
    write(os.path.join(folder, "control_characters.scn"), bytes(range(1, 32)) + b"\n\x7f\xff\xfe\n")


def main():
    folder, module_path = sys.argv[1], sys.argv[2]
    with open(module_path, "rb") as f:
        module = f.read()
    os.makedirs(os.path.join(folder, "modules"), exist_ok=True)
    os.makedirs(os.path.join(folder, "scenarios"), exist_ok=True)
    not_modules(os.path.join(folder, "modules"), module)
    scenarios(os.path.join(folder, "scenarios"))


if __name__ == "__main__":
    main()
