#!/usr/bin/env python3
"""Checks a gauge module with objdump: it has none of the sections that only
C runtime start-up code would run (static constructors and destructors, TLS),
since its entry is its own DllMain.

usage: check_start_up_sections.py OBJDUMP MODULE.gau
"""
import re
import subprocess
import sys

START_UP_SECTIONS = {".ctors", ".dtors", ".CRT", ".tls", ".init_array", ".fini_array"}


def section_names(tool, path):
    headers = subprocess.run([tool, "-h", path], check=True, capture_output=True, text=True).stdout
    return {m.group(1) for m in re.finditer(r"^\s*\d+\s+(\S+)\s+[0-9a-f]+\s+[0-9a-f]+", headers, re.MULTILINE)}


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip())
        return 2
    tool, path = sys.argv[1], sys.argv[2]
    start_up = sorted(section_names(tool, path) & START_UP_SECTIONS)
    if start_up:
        print(f"{path}: has {', '.join(start_up)}, which no start-up code runs in a gauge module: "
              "remove the static initialiser, destructor or thread-local variable that made it")
        return 1
    print(f"{path}: no start-up sections")
    return 0


if __name__ == "__main__":
    sys.exit(main())
