#!/usr/bin/env python3
"""Checks that every relative link of a set of Markdown pages names a file
or folder that exists, so that a reader who follows one never lands nowhere.

    doc_links.py FOLDER...   every *.md under each FOLDER (a page or a folder)

Links to web addresses and to anchors within a page are not followed. Prints
one line per broken link, `PAGE:LINE: link TARGET names nothing (looked for
PATH)`, and exits 1 when there is one; exit 2 for a FOLDER that does not exist.
"""

import re
import sys
from pathlib import Path

# [text](target) and ![alt](target); the target ends at a blank or `)`.
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
EXTERNAL = re.compile(r"^[a-z][a-z0-9+.-]*:", re.IGNORECASE)


def pages(roots):
    for root in roots:
        if root.is_file():
            yield root
        else:
            yield from sorted(root.rglob("*.md"))


def broken_links(page):
    """(line number, target, resolved path) of each relative link that names nothing."""
    in_code_block = False
    for number, line in enumerate(page.read_text(encoding="utf-8").splitlines(), start=1):
        if line.lstrip().startswith("```"):
            in_code_block = not in_code_block
        if in_code_block or line.startswith("    "):
            continue
        for match in LINK.finditer(line):
            target = match.group(1)
            if EXTERNAL.match(target) or target.startswith("#"):
                continue
            path = (page.parent / target.split("#", 1)[0]).resolve()
            if not path.exists():
                yield number, target, path


def main(argv):
    if len(argv) < 2 or argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if len(argv) >= 2 else 2
    roots = [Path(a) for a in argv[1:]]
    missing = [r for r in roots if not r.exists()]
    for root in missing:
        print(f"doc_links.py: {root} does not exist", file=sys.stderr)
    if missing:
        return 2
    count = 0
    checked = 0
    for page in pages(roots):
        checked += 1
        for number, target, path in broken_links(page):
            print(f"{page}:{number}: link {target} names nothing (looked for {path})")
            count += 1
    print(f"{checked} pages, {count} broken links")
    return 1 if count else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
