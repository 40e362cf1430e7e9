// How the bench reads and writes the numbers of its command lines and its
// scenarios: identifiers in decimal or hexadecimal (0x10144), variable values
// as doubles with every IEEE value spelt out (nan, inf, -inf, -0.0, 1e300).
// Identifiers are written back with hex() (text.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bench::tool {

// A variable, event, failure or help identifier: decimal or 0x-hexadecimal,
// 0 to 0xFFFFFFFF. Empty when `text` is anything else.
std::optional<uint32_t> parse_id(std::string_view text);

// A double in decimal notation, or nan, inf, -inf. Empty for anything else,
// and for a finite text whose value a double cannot hold (1e400).
std::optional<double> parse_value(std::string_view text);

// A whole number between `min` and `max`, in decimal (an optional leading '-').
std::optional<int32_t> parse_int(std::string_view text, int32_t min, int32_t max);

// An 0xRRGGBB colour written #RRGGBB.
std::optional<uint32_t> parse_colour(std::string_view text);

// The shortest text that reads back as the same double ("1", "-0", "nan",
// "8191.5", "1e+300").
std::string format_value(double value);
// "#RRGGBB".
std::string format_colour(uint32_t rgb);

// Two values match when both are NaN or when they compare equal (so -0.0
// matches 0.0).
bool same_value(double a, double b);

} // namespace bench::tool
