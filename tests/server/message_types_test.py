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
    sources, by its type: the source files, once for each place."""
    places = {}
    for source in sorted(SERVER.glob("*.cpp")):
        for kind in re.findall(r'\{"type", "(\w+)"\}', source.read_text()):
            places.setdefault(kind, []).append(source.name)
    return places


def built_types():
    return set(builders())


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

    def test_each_type_is_built_in_one_place(self):
        built_twice = {kind: places for kind, places in builders().items() if len(places) > 1}
        self.assertEqual(built_twice, {}, "a message type built in several places: give it one builder")


if __name__ == "__main__":
    unittest.main(verbosity=2)
