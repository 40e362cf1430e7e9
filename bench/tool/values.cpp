#include "bench/tool/values.h"

#include <charconv>
#include <cmath>
#include <cctype>
#include <cstdio>

namespace bench::tool {

namespace {

bool is_hex_prefixed(std::string_view text) {
    return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

template <class Number>
std::optional<Number> parse_whole(std::string_view text, int base) {
    Number number{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

} // namespace

std::optional<uint32_t> parse_id(std::string_view text) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
    if (is_hex_prefixed(text)) return parse_whole<uint32_t>(text.substr(2), 16);
    return parse_whole<uint32_t>(text, 10);
}

std::optional<double> parse_value(std::string_view text) {
    if (text.empty() || text[0] == '+') return std::nullopt;
    double value = 0.0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<int32_t> parse_int(std::string_view text, int32_t min, int32_t max) {
    if (text.empty() || text[0] == '+') return std::nullopt;
    auto number = parse_whole<int32_t>(text, 10);
    if (!number || *number < min || *number > max) return std::nullopt;
    return number;
}

std::optional<uint32_t> parse_colour(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    for (char c : text.substr(1)) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    }
    return parse_whole<uint32_t>(text.substr(1), 16);
}

std::string format_value(double value) {
    if (std::isnan(value)) return "nan";
    char text[64];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("?");
}

std::string format_colour(uint32_t rgb) {
    char text[16];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFFu));
    return text;
}

bool same_value(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

} // namespace bench::tool
