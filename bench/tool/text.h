// How the bench writes numbers and strings into its messages and files: one
// hexadecimal form, counted nouns, JSON strings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bench::tool {

// "0x" and upper-case hexadecimal digits, at least `digits` of them:
// hex(0x10144) is "0x10144", hex(0x20, 8) is "0x00000020". Identifiers and
// values are written bare; whole record words and addresses with 8 digits.
std::string hex(uint64_t value, int digits = 0);

// "1 element", "3 elements", "0 elements".
std::string counted(uint64_t count, std::string_view one, std::string_view many);

// `text` as a JSON string, quotes included. Bytes that are not UTF-8 (a
// module's names are whatever bytes it holds) become U+FFFD; the result is
// plain ASCII.
std::string json_string(std::string_view text);

// `sentence` ending with a full stop.
std::string with_full_stop(std::string sentence);

// "FILE:LINE: message", the form every bad line of an input file is reported in.
std::string located(const std::string& file, int line, const std::string& message);

// The bound of every text file the bench reads (scenarios, panels, rules):
// far beyond any written by hand, and within what a 32-bit process can hold.
inline constexpr uint64_t max_text_file_bytes = 16ull * 1024 * 1024;

// The whole content of the file at `path`. Throws Error "cannot read the
// `what` PATH." when it cannot be read, and one naming the bound when it is
// larger than max_text_file_bytes.
std::string read_text_file(const std::string& path, const std::string& what);

} // namespace bench::tool
