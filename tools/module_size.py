#!/usr/bin/env python3
"""Prints the size of each gauge module without its resources.

    tools/module_size.py build/dist/*.gau

One line per file, from the PE section table: the file's size, the raw size
of its resource section (.rsrc: bitmaps and sounds), and the rest, which is
the module's code and data with their headers and tables:

    module size Brenlow.gau: 41472 bytes = 25088 resources + 16384 code and data

The build runs it after linking every module. Exits 1 if a file is not a PE
image it can read.

    tools/module_size.py --documented-in docs/kit.md build/dist/Flaps.gau

checks a page's figures instead: every `module size NAME:` line of the page
that names one of the files must be the line this build prints, and the page
must hold one for each file. Exits 1, naming the page's line and the build's
figure, when they disagree.
"""
import os
import struct
import sys

SECTION_HEADER_BYTES = 40
USAGE = "usage: tools/module_size.py [--documented-in PAGE.md] MODULE.gau [MODULE.gau ...]"


def section_sizes(data):
    """The raw size of every section, by name, in table order."""
    if len(data) < 0x40 or data[:2] != b"MZ":
        raise ValueError("it has no MZ header")
    (pe_offset,) = struct.unpack_from("<I", data, 0x3C)
    if data[pe_offset:pe_offset + 4] != b"PE\0\0":
        raise ValueError("it has no PE header")
    count, = struct.unpack_from("<H", data, pe_offset + 6)
    optional_size, = struct.unpack_from("<H", data, pe_offset + 20)
    table = pe_offset + 24 + optional_size
    if table + count * SECTION_HEADER_BYTES > len(data):
        raise ValueError("its section table is cut short")
    sections = []
    for i in range(count):
        header = table + i * SECTION_HEADER_BYTES
        name = data[header:header + 8].rstrip(b"\0").decode("ascii", "replace")
        raw_size, = struct.unpack_from("<I", data, header + 16)
        sections.append((name, raw_size))
    return sections


def size_line(path):
    with open(path, "rb") as f:
        data = f.read()
    resources = sum(size for name, size in section_sizes(data) if name == ".rsrc")
    total = len(data)
    return (f"module size {os.path.basename(path)}: {total} bytes = "
            f"{resources} resources + {total - resources} code and data")


def documented_lines(page, name):
    """(line number, text) of each line of `page` giving the size of module `name`."""
    prefix = f"module size {name}:"
    with open(page, encoding="utf-8") as f:
        return [(number, line.strip()) for number, line in enumerate(f, 1) if line.strip().startswith(prefix)]


def check_page(page, path, built):
    """The sentences saying where `page` disagrees with the built line for `path`."""
    name = os.path.basename(path)
    found = documented_lines(page, name)
    if not found:
        return [f"{page} gives no size for {name}; add the build's line: {built}"]
    return [f"{page}:{number} says `{text}`, but the build made `{built}`: copy the build's line into {page}."
            for number, text in found if text != built]


def main(args):
    page = None
    if args[:1] == ["--documented-in"]:
        if len(args) < 2:
            print(USAGE, file=sys.stderr)
            return 2
        page, args = args[1], args[2:]
    if not args:
        print(USAGE, file=sys.stderr)
        return 2
    status = 0
    for path in args:
        try:
            built = size_line(path)
        except (OSError, ValueError, struct.error) as error:
            print(f"module size: {path} cannot be read as a Windows module: {error}.", file=sys.stderr)
            status = 1
            continue
        if page is None:
            print(built)
            continue
        try:
            problems = check_page(page, path, built)
        except OSError as error:
            print(f"module size: the page {page} cannot be read: {error.strerror}.", file=sys.stderr)
            return 1
        for problem in problems:
            print(f"module size: {problem}", file=sys.stderr)
            status = 1
        if not problems:
            print(f"{page} agrees with the build: {built}")
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
