// Reading a module's link map: the function that holds a code offset, as the
// crash guard names it.
#include <gtest/gtest.h>

#include "bench/tool/link_map.h"

namespace bench_cli_test {
namespace {

// The shape the linker writes: discarded sections first, then the memory
// map with the image base, one section per function (a long name on a line
// of its own), and library code known only by its global symbols.
const char* const map_text =
    "Discarded input sections\n"
    " .text$_Z9discardedv\n"
    "                0x00000000       0x10 gone.obj\n"
    "\n"
    "Linker script and memory map\n"
    "\n"
    "                0x10000000                __image_base__ = 0x10000000\n"
    ".text           0x10001000      0x400\n"
    " .text$_ZN12_GLOBAL__N_16updateEv\n"
    "                0x10001000       0x40 gauge.obj\n"
    " .text$short    0x10001040       0x20 gauge.obj\n"
    " .text          0x10001100      0x100 libc.a(string.o)\n"
    "                0x10001100                _strcpy\n"
    "                0x10001180                _strlen\n"
    " .rdata         0x10002000       0x80 gauge.obj\n"
    "                0x10002000                _not_code\n";

TEST(LinkMap, NamesTheFunctionThatHoldsAnOffset) {
    const std::optional<bench::tool::LinkMap> map = bench::tool::parse_link_map(map_text);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->image_base, 0x10000000u);
    struct Case {
        uint32_t offset;
        const char* function; // null: none
    };
    const Case cases[] = {
        {0x1000, "(anonymous namespace)::update()+0x0"},
        {0x103F, "(anonymous namespace)::update()+0x3F"},
        {0x1045, "short+0x5"},
        {0x1104, "_strcpy+0x4"},  // library code: the nearest symbol below
        {0x11A0, "_strlen+0x20"},
        {0x0800, nullptr},         // below every function
    };
    for (const Case& c : cases) {
        const std::optional<std::string> found = bench::tool::function_at(*map, c.offset);
        if (c.function == nullptr) {
            EXPECT_FALSE(found) << std::hex << c.offset << ": " << *found;
        } else {
            EXPECT_EQ(found.value_or("(none)"), c.function) << std::hex << c.offset;
        }
    }
}

TEST(LinkMap, AFileWithoutAnImageBaseIsNoMap) {
    EXPECT_FALSE(bench::tool::parse_link_map("just some text\n"));
    EXPECT_FALSE(bench::tool::read_link_map("Z:/no/such/file.map"));
    EXPECT_EQ(bench::tool::link_map_beside("dist/Flaps.gau"), "dist/Flaps.map");
}

} // namespace
} // namespace bench_cli_test
