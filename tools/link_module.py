#!/usr/bin/env python3
"""Links a gauge module twice: as given, and again for its debug information.

    tools/link_module.py OBJCOPY LINK-COMMAND...

The build's linker launcher for every module (add_gauge_module). The first
link is the module file exactly as the command makes it: stripped (-s), with
its link map. The second link is the same command without -s, without the
link map and the import library, at the first link's image base (MinGW's
linker picks a DLL's base from its path), into a scratch file; of that,
objcopy keeps
only the symbols and the DWARF that -g compiled in, as MODULE.gau.debug
beside the module. -g changes no instruction, so the debug information
describes the module file's own code at its own addresses (a test compares
the two links' code).

Exits with the first link's status, or 1 when the second link or objcopy
fails (their output says why).
"""
import os
import struct
import subprocess
import sys

USAGE = "usage: tools/link_module.py OBJCOPY LINK-COMMAND..."


def output_of(command):
    """The file the link command writes (its -o argument)."""
    for i, word in enumerate(command[:-1]):
        if word == "-o":
            return i + 1
    return None


def image_base(path):
    """The preferred base in the PE optional header of the file at `path`."""
    with open(path, "rb") as f:
        data = f.read(4096)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    return struct.unpack_from("<I", data, pe + 24 + 28)[0]


def debug_link(command, output_index, scratch, base):
    """The link command for the debug information: unstripped, at `base`, into `scratch`."""
    link = []
    for i, word in enumerate(command):
        if i == output_index:
            link.append(scratch)
        elif word == "-s" or word.startswith("-Wl,-Map,") or word.startswith("-Wl,--out-implib,"):
            continue
        else:
            link.append(word)
    return link + ["-Wl,--image-base,0x%08x" % base]


def main(argv):
    if len(argv) < 3:
        print(USAGE, file=sys.stderr)
        return 2
    objcopy, command = argv[1], argv[2:]
    status = subprocess.call(command)
    if status != 0:
        return status
    output_index = output_of(command)
    if output_index is None:
        print("link_module.py: the link command has no -o OUTPUT: " + " ".join(command), file=sys.stderr)
        return 1
    module = command[output_index]
    debug_file = module + ".debug"
    scratch = module + ".unstripped"
    try:
        if subprocess.call(debug_link(command, output_index, scratch, image_base(module))) != 0:
            print("link_module.py: the unstripped link for " + debug_file + " failed", file=sys.stderr)
            return 1
        if subprocess.call([objcopy, "--only-keep-debug", scratch, debug_file]) != 0:
            print("link_module.py: objcopy could not write " + debug_file, file=sys.stderr)
            return 1
    finally:
        if os.path.exists(scratch):
            os.remove(scratch)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
