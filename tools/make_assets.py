#!/usr/bin/env python3
"""Draws the gauges' bitmaps and synthesises their sounds.

    make_assets.py                 write every asset into the gauge folders
    make_assets.py --verify        check the assets on disk: headers, contents,
                                   and that they equal a fresh build
    make_assets.py --preview DIR   write PNG previews (scaled x4) and composites

Python 3 standard library only (the drawing code is the package assets/).
The output is the same bytes on every run: nothing depends on time,
randomness or iteration order of sets.

Transparency rule of the host: pure black (0,0,0) is transparent in elements
drawn with the transparency flag. So every pixel that belongs to an object is
at least a little above black, and pure black is left for the surround only
(and for the legend grounds, which are meant to vanish over the caps).
"""

import sys

from assets.paths import REPO
from assets.preview import write_previews
from assets.table import build_all
from assets.verify import verify

USAGE = "usage: make_assets.py [--verify | --preview DIR]"


def write_all():
    for path, data in build_all():
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        print("%7d  %s" % (len(data), path.relative_to(REPO)))


def main(argv):
    if argv in (["--help"], ["-h"]):
        print(__doc__.strip())
        return 0
    if argv == ["--verify"]:
        return 0 if verify() else 1
    if len(argv) == 2 and argv[0] == "--preview":
        write_previews(argv[1])
        return 0
    if argv:
        print(USAGE, file=sys.stderr)
        return 2
    write_all()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
