// A module's link map (the linker's -Map output, Name.map beside Name.gau):
// which function holds a code offset. The modules are linked with one code
// section per function, so the map lists every function with its address and
// size; code from libraries without such sections is found by the nearest
// global symbol below the address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bench::tool {

struct LinkMap {
    uint32_t image_base = 0;
    struct Code {
        uint32_t start = 0;
        uint32_t size = 0; // 0 for a symbol without a section of its own
        std::string name;  // as the linker wrote it (mangled)
    };
    std::vector<Code> code;
};

// Reads the map at `path`; nothing when it cannot be read or names no image base.
std::optional<LinkMap> read_link_map(const std::string& path);
// The same from the map's text.
std::optional<LinkMap> parse_link_map(const std::string& text);

// "function+0xOFF" for `offset` from the image base, the C++ name demangled;
// nothing when no function of the map holds it.
std::optional<std::string> function_at(const LinkMap& map, uint32_t offset);

// The map written beside a module: Name.map for Name.gau.
std::string link_map_beside(const std::string& module_path);

} // namespace bench::tool
