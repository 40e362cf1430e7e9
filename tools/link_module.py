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

A module starts with no C runtime start-up (its library entry is its own
DllMain), so a global object that a constructor builds would never be
built, nor its destructor run: such a link is refused, naming the object
file, and the module file removed, so that no build goes on with it.

Exits with the first link's status, 1 when the module has constructors or
destructors, or 1 when the second link or objcopy fails (their output says
why).
"""
import os
import re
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


def map_of(command):
    """The link map the command writes (-Wl,-Map,FILE), or None."""
    for word in command:
        if word.startswith("-Wl,-Map,"):
            return word[len("-Wl,-Map,"):]
    return None


# An input section of constructors or destructors in a GNU ld link map:
# " .ctors   0x67a01520   0x4 objects.a(gauge.cpp.obj)", the name alone on its
# line when it is too long to share it.
_STARTUP_SECTION = re.compile(r"^ (\.[cd]tors(?:\.\d+)?)(?:\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(.*))?$")
_WRAPPED_REST = re.compile(r"^\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(.*)$")


def startup_objects(map_text):
    """The object files that bring constructors or destructors, each once."""
    found = []
    lines = map_text.splitlines()
    for i, line in enumerate(lines):
        match = _STARTUP_SECTION.match(line)
        if not match:
            continue
        size, source = match.group(2), match.group(3)
        if size is None and i + 1 < len(lines):
            rest = _WRAPPED_REST.match(lines[i + 1])
            if rest:
                size, source = rest.group(1), rest.group(2)
        if size is not None and int(size, 16) > 0:
            name = source_name(source.strip())
            if name not in found:
                found.append(name)
    return found


def source_name(input_file):
    """"gauge.cpp" for "CMakeFiles/g.dir/objects.a(gauge.cpp.obj)" or "gauge.cpp.obj"."""
    member = re.search(r"\(([^()]+)\)$", input_file)
    name = os.path.basename(member.group(1) if member else input_file)
    return re.sub(r"\.(obj|o)$", "", name)


def refuse_startup_code(module, map_path):
    """Prints why and returns True when the module has constructors or destructors."""
    if map_path is None or not os.path.exists(map_path):
        return False
    with open(map_path, encoding="utf-8", errors="replace") as f:
        objects = startup_objects(f.read())
    if not objects:
        return False
    print("%s: %s builds a global object with a constructor or destructor, which a module never runs "
          "(it starts without the C runtime's start-up code): make the object constexpr, or set it up in "
          "the module's init entry." % (os.path.basename(module), ", ".join(objects)), file=sys.stderr)
    os.remove(module)
    return True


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
    if refuse_startup_code(module, map_of(command)):
        return 1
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
