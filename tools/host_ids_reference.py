#!/usr/bin/env python3
"""Writes docs/reference/host-ids.md from framework/host_ids.h, the one home
of the host variable and event numbers the gauges use.

    host_ids_reference.py           rewrite the page
    host_ids_reference.py --check   exit 1 if the page is not what the header gives
"""

import re
import sys
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
HEADER = REPO / "framework" / "host_ids.h"
PAGE = REPO / "docs" / "reference" / "host-ids.md"

INTRO = """\
# Host variables and events

Generated from `framework/host_ids.h` by `tools/host_ids_reference.py`; edit
the header, not this page (a test fails when they disagree).

A host **variable** is a number the host simulates; a gauge reads it as a
64-bit float, either through an element's source variable (`MODULE_VAR.id`,
refreshed by the host at every update) or with the `lookup_var` service. A
host **event** is a number at or above 0x10000 that a gauge sends to make the
simulation do something: from a mouse area's own `event_id` (the host sends
it, with value 0) or from code with `trigger_key_event(event, value)`.

The tables list the numbers this project's four gauges use, with the role the
gauge gives each. A gauge of your own uses others: the numbers belong to the
host's published gauge interface, whose documentation lists them all. Name
each one once in a header of your gauge (as `framework/host_ids.h` does here),
and watch what the bench sees:

- `gaugebench run MODULE.gau SCENARIO` logs every variable the gauge read and
  every event it sent (`events.jsonl`);
- in the live bench (`gaugebench serve`) the variables panel lists every
  variable any gauge has read, with its value, and the event log every event.

In the bench no variable has a value until a scenario, a rule or the page sets
it: an unknown variable reads 0.0, as a freshly started simulation would.
"""


def rows(namespace, text):
    body = re.search(r"namespace %s \{(.*?)\n\} // namespace" % namespace, text, re.S).group(1)
    body = re.sub(r"\{[^}]*\}", lambda m: " ".join(m.group(0).split()), body)  # arrays on one line
    section = ""
    for line in body.splitlines():
        line = line.strip()
        if line.startswith("//"):
            section = line[2:].strip()
            continue
        m = re.match(r"constexpr uint32_t (\w+)(\[\d+\])? = (\{[^}]*\}|[^;]+);\s*(?://\s*(.*))?", line)
        if not m:
            continue
        name, array, value, note = m.group(1), m.group(2), m.group(3), m.group(4) or ""
        if array:
            for k, v in enumerate(re.findall(r"\w+", value)):
                yield section, "%s[%d]" % (name, k), v, note
        else:
            yield section, name, value.strip(), note


def table(title, namespace, text, number_heading):
    out = ["", "## " + title, "", "| gauge / use | `%s::` name | %s | note |" % (namespace, number_heading),
           "|---|---|---|---|"]
    for section, name, value, note in rows(namespace, text):
        out.append("| %s | `%s` | %s | %s |" % (section, name, value, note))
    return out


def page():
    text = HEADER.read_text()
    lines = [INTRO.rstrip("\n")]
    lines += table("Variables", "host_var", text, "number")
    lines += table("Events", "host_event", text, "number (hex)")
    return "\n".join(lines) + "\n"


def main(argv):
    if argv in (["--help"], ["-h"]):
        print(__doc__.strip())
        return 0
    if argv == ["--check"]:
        if PAGE.exists() and PAGE.read_text() == page():
            return 0
        print("%s is not what %s gives; run tools/host_ids_reference.py" % (PAGE.relative_to(REPO),
              HEADER.relative_to(REPO)), file=sys.stderr)
        return 1
    if argv:
        print("usage: host_ids_reference.py [--check]", file=sys.stderr)
        return 2
    PAGE.parent.mkdir(parents=True, exist_ok=True)
    PAGE.write_text(page())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
