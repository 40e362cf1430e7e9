#include "bench/tool/text.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "bench/tool/error.h"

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

std::string json_string(std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

std::string with_full_stop(std::string sentence) {
    if (sentence.empty() || sentence.back() != '.') sentence += '.';
    return sentence;
}

std::string located(const std::string& file, int line, const std::string& message) {
    return file + ":" + std::to_string(line) + ": " + message;
}

std::string read_text_file(const std::string& path, const std::string& what) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) throw Error("cannot read the " + what + " " + path + ".");
    if (static_cast<uint64_t>(std::max<std::streamoff>(0, file.tellg())) > max_text_file_bytes) {
        throw Error("the " + what + " " + path + " is larger than " + std::to_string(max_text_file_bytes / (1024 * 1024)) +
                    " MiB, the most the bench reads: check that this is the file you meant.");
    }
    file.seekg(0);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

} // namespace bench::tool
