#include "bench/tool/link_map.h"

#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "bench/tool/text.h"

namespace bench::tool {
namespace {

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::optional<uint32_t> hex_word(const std::string& word) {
    if (word.size() < 3 || word.size() > 10 || word[0] != '0' || (word[1] != 'x' && word[1] != 'X')) return std::nullopt;
    if (word.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos) return std::nullopt;
    return static_cast<uint32_t>(std::strtoul(word.c_str() + 2, nullptr, 16));
}

bool symbol_name(const std::string& word) {
    const auto first = static_cast<unsigned char>(word[0]);
    return std::isalpha(first) || std::string_view("_.$@?").find(word[0]) != std::string_view::npos;
}

std::string demangled(const std::string& name) {
    if (!name.starts_with("_Z")) return name;
    int status = 0;
    char* text = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    if (status != 0 || text == nullptr) return name;
    std::string result = text;
    std::free(text);
    return result;
}

} // namespace

std::optional<LinkMap> parse_link_map(const std::string& text) {
    // Sections the linker discarded are listed first, without addresses.
    const size_t memory_map = text.find("Linker script and memory map");
    std::istringstream in(memory_map == std::string::npos ? text : text.substr(memory_map));
    LinkMap map;
    bool have_base = false;
    bool in_text = false;
    std::string pending; // a long section name, whose address follows on the next line
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!pending.empty()) line = " " + std::exchange(pending, {}) + line;
        const std::vector<std::string> words = words_of(line);
        if (words.empty()) continue;
        if (words.size() >= 3 && words[1] == "__image_base__" && words[2] == "=") {
            if (auto base = hex_word(words[0])) {
                map.image_base = *base;
                have_base = true;
            }
            continue;
        }
        const bool section_line = line.size() > 2 && line[0] == ' ' && line[1] == '.';
        if (section_line && words[0].starts_with(".text$")) {
            if (words.size() == 1) {
                pending = words[0];
                continue;
            }
            const auto start = hex_word(words[1]);
            const auto size = words.size() > 2 ? hex_word(words[2]) : std::nullopt;
            if (start && size) {
                if (*size != 0) map.code.push_back({*start, *size, words[0].substr(6)});
                in_text = true;
                continue;
            }
        }
        if (section_line && words.size() >= 3 && hex_word(words[1]) && hex_word(words[2])) {
            in_text = words[0] == ".text";
            continue;
        }
        if (in_text && words.size() == 2 && line[0] == ' ' && symbol_name(words[1])) {
            if (auto start = hex_word(words[0])) map.code.push_back({*start, 0, words[1]});
        }
    }
    if (!have_base) return std::nullopt;
    return map;
}

std::optional<LinkMap> read_link_map(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return parse_link_map(text.str());
}

std::optional<std::string> function_at(const LinkMap& map, uint32_t offset) {
    const uint64_t address = uint64_t{map.image_base} + offset;
    const LinkMap::Code* found = nullptr;
    for (const LinkMap::Code& code : map.code) {
        if (code.size == 0 || address < code.start || address >= uint64_t{code.start} + code.size) continue;
        if (found == nullptr || code.size < found->size) found = &code;
    }
    if (found == nullptr) {
        for (const LinkMap::Code& code : map.code) {
            if (code.start <= address && (found == nullptr || code.start > found->start)) found = &code;
        }
    }
    if (found == nullptr) return std::nullopt;
    return demangled(found->name) + "+" + hex(static_cast<uint32_t>(address - found->start));
}

std::string link_map_beside(const std::string& module_path) {
    return std::filesystem::path(module_path).replace_extension(".map").string();
}

} // namespace bench::tool
