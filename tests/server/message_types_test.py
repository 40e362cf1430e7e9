"""The page handles exactly the messages the bench sends: the types listed
in bench/server/protocol.h, every type the server and host process build,
and the cases of the page's handler are one and the same set."""
import pathlib
import re
import unittest

SERVER = pathlib.Path(__file__).resolve().parent.parent.parent / "bench" / "server"


def listed_types():
    header = (SERVER / "protocol.h").read_text()
    table = re.search(r"message_types\[\] = \{(.*?)\};", header, re.S).group(1)
    return set(re.findall(r'^\s*"(\w+)",', table, re.M))


def builders():
    """Every place a message is built in the server's and the host process's
    sources, by its type: (source file, the function around it), once for
    each place."""
    places = {}
    for source in sorted(SERVER.glob("*.cpp")):
        function = None
        for line in source.read_text().splitlines():
            opened = re.match(r"^[^\s/#}].*?(\w+)\(", line)
            if opened:
                function = opened.group(1)
            for kind in re.findall(r'\{"type", "(\w+)"\}|\["type"\] =', line):
                places.setdefault(kind or "(set by hand)", []).append((source.name, function))
    return places


def built_types():
    return set(builders()) - {"(set by hand)"}


def handled_types():
    script = (SERVER / "page" / "bench.js").read_text()
    handler = re.search(r"function handle\(message\) \{\n  switch \(message\.type\) \{(.*?)\n  \}\n\}", script, re.S)
    return set(re.findall(r'case "(\w+)":', handler.group(1)))


class MessageTypes(unittest.TestCase):
    def test_the_page_handles_exactly_the_types_the_bench_sends(self):
        listed = listed_types()
        self.assertGreater(len(listed), 10)
        self.assertEqual(built_types() - listed, set(), "built but not listed in protocol.h's message_types")
        self.assertEqual(listed - built_types(), set(), "listed in protocol.h but built nowhere")
        self.assertEqual(handled_types(), listed, "the page's handler and protocol.h's message_types differ")

    def test_each_type_is_built_only_by_its_builder(self):
        """protocol.cpp's `<type>_message` builds the message of that type,
        and nothing else builds one."""
        elsewhere = {kind: places for kind, places in builders().items()
                     if places != [("protocol.cpp", kind + "_message")]}
        self.assertEqual(elsewhere, {}, "a message type built beside its builder: call protocol.h's <type>_message")

if __name__ == "__main__":
    unittest.main(verbosity=2)
