#!/usr/bin/env python3
"""Names the function at a code address that gaugebench reports.

    crash_address.py MODULE.map MODULE.gau+0xOFFSET
    crash_address.py MODULE.map 0xOFFSET

gaugebench reports a crash or trap inside a module as "code at
Name.gau+0x1234": an offset from the module's base, valid wherever the module
was loaded. Every module build writes a link map beside the module
(Name.map); this finds the function whose code holds the offset, with its
C++ name, and how far into it the address lies.
"""

import re
import shutil
import subprocess
import sys

USAGE = "usage: crash_address.py MODULE.map [MODULE.gau+]0xOFFSET"

IMAGE_BASE = re.compile(r"^\s+0x([0-9a-fA-F]+)\s+__image_base__ = ")
# An input section of one function (the modules are built with one section
# per function): " .text$name  0xADDRESS  0xSIZE  object"
FUNCTION_SECTION = re.compile(r"^ \.text\$(\S+)\s+0x([0-9a-fA-F]+)\s+0x([0-9a-fA-F]+)")
# A global symbol inside a section: "   0xADDRESS   name"
LONG_FUNCTION_SECTION = re.compile(r"^ \.text\$(\S+)\s*$")
SYMBOL = re.compile(r"^\s+0x([0-9a-fA-F]+)\s+([A-Za-z_.$@?][\w.$@?]*)\s*$")
SECTION_START = re.compile(r"^ (\.\S+)\s+0x([0-9a-fA-F]+)\s+0x([0-9a-fA-F]+)")


def read_map(text):
    """The image base and the code ranges (start, size, name) the map lists.

    A function section is its own range; a symbol inside a plain .text
    section reaches from its address to the next symbol or the section's end.
    """
    # Sections the linker discarded are listed first, without addresses.
    text = text.split("Linker script and memory map", 1)[-1]
    base, ranges, in_text, pending, section_end = None, [], False, None, 0
    symbols = []  # (address, name, end of its section), in map order
    for line in text.splitlines():
        if pending is not None:  # a long section name: its address follows on the next line
            line, pending = " .text$" + pending + line, None
        m = IMAGE_BASE.match(line)
        if m:
            base = int(m.group(1), 16)
            continue
        m = LONG_FUNCTION_SECTION.match(line)
        if m:
            pending = m.group(1)
            continue
        m = FUNCTION_SECTION.match(line)
        if m:
            start, size = int(m.group(2), 16), int(m.group(3), 16)
            if size:
                ranges.append((start, size, m.group(1)))
            in_text = True
            continue
        m = SECTION_START.match(line)
        if m:
            in_text = m.group(1) == ".text"
            section_end = int(m.group(2), 16) + int(m.group(3), 16)
            continue
        m = SYMBOL.match(line)
        if m and in_text:
            symbols.append((int(m.group(1), 16), m.group(2), section_end))
    starts = sorted({start for start, _, _ in symbols} | {start for start, _, _ in ranges})
    for start, name, end in symbols:
        later = [s for s in starts if start < s < end]
        ranges.append((start, (later[0] if later else end) - start, name))
    return base, ranges


def function_at(ranges, address):
    """The smallest range holding the address; None when it lies in none."""
    inside = [r for r in ranges if r[1] and r[0] <= address < r[0] + r[1]]
    return min(inside, key=lambda r: r[1]) if inside else None


def demangle(name):
    tool = shutil.which("i686-w64-mingw32-c++filt") or shutil.which("c++filt")
    if tool is None or not name.startswith("_Z"):
        return name
    return subprocess.run([tool, "--no-strip-underscore", name], capture_output=True, text=True).stdout.strip() or name


def parse_offset(text):
    m = re.fullmatch(r"(?:.*\+)?(0x[0-9a-fA-F]+)", text.strip())
    return int(m.group(1), 16) if m else None


def main(argv):
    if argv and argv[0] in ("--help", "-h"):
        print(__doc__.strip())
        return 0
    if len(argv) != 2 or parse_offset(argv[1]) is None:
        print(USAGE, file=sys.stderr)
        return 2
    try:
        text = open(argv[0], encoding="utf-8", errors="replace").read()
    except OSError as error:
        print("%s: cannot read the map file (%s); it is written beside the module by every build"
              % (argv[0], error.strerror), file=sys.stderr)
        return 1
    base, ranges = read_map(text)
    if base is None:
        print("%s: no __image_base__ line; is this the link map of a module?" % argv[0], file=sys.stderr)
        return 1
    offset = parse_offset(argv[1])
    found = function_at(ranges, base + offset)
    if found is None:
        print("0x%X: no function of %s holds this offset; it lies outside every function of the map"
              % (offset, argv[0]))
        return 1
    start, _, name = found
    print("%s+0x%X" % (demangle(name), base + offset - start))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
