#include "bench/tool/text.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "bench/tool/error.h"
#include "bench/tool/paths.h"

namespace bench::tool {

std::string hex(uint64_t value, int digits) {
    static constexpr char digit_of[] = "0123456789ABCDEF";
    std::string reversed;
    do {
        reversed += digit_of[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (static_cast<int>(reversed.size()) < digits) reversed += '0';
    return "0x" + std::string(reversed.rbegin(), reversed.rend());
}

std::string counted(uint64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string shell_word(std::string_view text) {
    auto plain = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               std::string_view("@%+=:,./_-").find(c) != std::string_view::npos;
    };
    if (!text.empty() && std::all_of(text.begin(), text.end(), plain)) return std::string(text);
    std::string word = "'";
    for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

std::string json_string(std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

namespace {

// The length of the UTF-8 character that starts `text`, 0 when it starts
// with a byte that begins none.
size_t utf8_character_length(std::string_view text) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || length > text.size() || (length == 2 && lead < 0xC2)) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
    }
    return length;
}

std::string escaped_byte(unsigned char byte) { return "\\x" + hex(byte, 2).substr(2); }

} // namespace

std::string quoted(std::string_view text, char quote) {
    std::string shown;
    size_t characters = 0;
    for (size_t at = 0; at < text.size(); ++characters) {
        const size_t length = utf8_character_length(text.substr(at));
        const unsigned char first = static_cast<unsigned char>(text[at]);
        const bool plain = length > 1 || (length == 1 && first >= 0x20 && first != 0x7F && text[at] != quote);
        if (characters < quoted_length) shown += plain ? std::string(text.substr(at, length)) : escaped_byte(first);
        at += length == 0 ? 1 : length;
    }
    if (characters <= quoted_length) return quote + shown + quote;
    return quote + shown + "..." + quote + " (" + std::to_string(characters) + " characters)";
}

std::string with_full_stop(std::string sentence) {
    if (sentence.empty() || sentence.back() != '.') sentence += '.';
    return sentence;
}

std::string located(const std::string& file, int line, const std::string& message) {
    return file + ":" + std::to_string(line) + ": " + message;
}

std::string read_text_file(const std::string& path, const std::string& what) {
    check_input_file(path, what);
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) throw Error("cannot read the " + what + " " + path + ".");
    if (static_cast<uint64_t>(std::max<std::streamoff>(0, file.tellg())) > max_text_file_bytes) {
        throw Error("the " + what + " " + path + " is larger than " + std::to_string(max_text_file_bytes / (1024 * 1024)) +
                    " MiB, the most the bench reads: check that this is the file you meant.");
    }
    file.seekg(0);
    std::ostringstream content;
    content << file.rdbuf();
    std::string text = content.str();
    // Editors on Windows start a UTF-8 file with a byte-order mark.
    if (text.starts_with(utf8_byte_order_mark)) text.erase(0, utf8_byte_order_mark.size());
    return text;
}

} // namespace bench::tool
