#!/usr/bin/env python3
"""Checks a gauge module with objdump: its export table holds exactly the two
data records `ImportTable` and `Linkage` and no function, and it has none of
the sections that only C runtime start-up code would run (static
constructors and destructors, TLS), since its entry is its own DllMain.

usage: check_exports.py OBJDUMP MODULE.gau
"""
import re
import subprocess
import sys

EXPECTED = ["ImportTable", "Linkage"]
START_UP_SECTIONS = {".ctors", ".dtors", ".CRT", ".tls", ".init_array", ".fini_array"}


def objdump(tool, flag, path):
    return subprocess.run([tool, flag, path], check=True, capture_output=True, text=True).stdout


def sections(tool, path):
    """(name, start rva, end rva, is code) for each section."""
    headers = objdump(tool, "-h", path).splitlines()
    image_base = int(re.search(r"ImageBase\s+([0-9a-fA-F]+)", objdump(tool, "-p", path)).group(1), 16)
    found = []
    for i, line in enumerate(headers):
        m = re.match(r"\s*\d+\s+(\S+)\s+([0-9a-f]+)\s+([0-9a-f]+)", line)
        if m and i + 1 < len(headers):
            start = int(m.group(3), 16) - image_base
            found.append((m.group(1), start, start + int(m.group(2), 16), "CODE" in headers[i + 1]))
    return found


def exports(tool, path):
    """(name, rva) for each export, in ordinal order."""
    text = objdump(tool, "-p", path)
    rvas = [int(r, 16) for r in re.findall(r"\+base\[\s*\d+\]\s+([0-9a-f]+) Export RVA", text)]
    table = text.split("[Ordinal/Name Pointer] Table", 1)
    names = re.findall(r"\[\s*\d+\]\s+(\S+)", table[1].split("\n\n", 1)[0]) if len(table) == 2 else []
    return list(zip(names, rvas)) if len(names) == len(rvas) else None


def main():
    tool, path = sys.argv[1], sys.argv[2]
    listed = exports(tool, path)
    if listed is None:
        print(f"{path}: objdump shows export names and addresses that do not pair up")
        return 1
    names = sorted(name for name, _ in listed)
    if names != EXPECTED:
        print(f"{path}: exports {names}, but a gauge module exports exactly {EXPECTED}")
        return 1
    layout = sections(tool, path)
    for name, rva in listed:
        holder = [s for s in layout if s[1] <= rva < s[2]]
        if not holder:
            print(f"{path}: export {name} at RVA {rva:#x} lies in no section")
            return 1
        if holder[0][3]:
            print(f"{path}: export {name} lies in code section {holder[0][0]}: it must be a data record")
            return 1
    start_up = sorted({s[0] for s in layout} & START_UP_SECTIONS)
    if start_up:
        print(f"{path}: has {', '.join(start_up)}, which no start-up code runs in a gauge module: "
              "remove the static initialiser, destructor or thread-local variable that made it")
        return 1
    print(f"{path}: exports {', '.join(names)}, both data; no start-up sections")
    return 0


if __name__ == "__main__":
    sys.exit(main())
