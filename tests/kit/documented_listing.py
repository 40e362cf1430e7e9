#!/usr/bin/env python3
"""The listing a page shows for `gaugebench run MODULE --list` is the one the
built module gives.

    documented_listing.py PAGE.md LAUNCHER MODULE.gau

The page's example is its indented block that begins with the module's gauge
line (`    gauge "NAME": ...`) and ends at the first blank line; every line
of it must be a line of the listing, in the listing's order, and the
listing may hold more (a page may leave rows out with `...`). Exits 1,
naming the page's line, when one is not.
"""
import subprocess
import sys
from pathlib import Path


def documented_block(page, gauge):
    """(line number, text) of each line of the page's example for `gauge`."""
    lines = Path(page).read_text(encoding="utf-8").splitlines()
    start = next((i for i, line in enumerate(lines) if line.startswith(f'    gauge "{gauge}":')), None)
    if start is None:
        return []
    block = []
    for number, line in enumerate(lines[start:], start + 1):
        if not line.strip():
            break
        block.append((number, line[4:].rstrip()))
    return block


def main(page, launcher, module):
    gauge = Path(module).stem
    block = documented_block(page, gauge)
    if not block:
        print(f"{page} shows no `run {Path(module).name} --list` example (a block beginning "
              f"`gauge \"{gauge}\":`)", file=sys.stderr)
        return 1
    run = subprocess.run([launcher, "run", module, "--list"], capture_output=True, text=True)
    if run.returncode != 0:
        print(f"gaugebench run {module} --list failed ({run.returncode}): {run.stderr}", file=sys.stderr)
        return 1
    listing = [line.rstrip() for line in run.stdout.splitlines()]
    at = 0
    for number, text in block:
        if text.strip() == "...":
            continue
        try:
            at = listing.index(text, at) + 1
        except ValueError:
            print(f"{page}:{number} shows `{text}`, which the build's listing does not hold in that place; "
                  "the listing is:\n" + "\n".join(listing), file=sys.stderr)
            return 1
    print(f"{page} shows {gauge}'s listing as the build gives it")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
