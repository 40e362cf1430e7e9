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

// `text` between `quote` characters, as a message shows a word or a line of
// a file: a byte that is not UTF-8, a control character or a quote as \xNN,
// and a text longer than quoted_length characters cut there with its
// length: 'MZ\x90...' (3214 characters).
constexpr size_t quoted_length = 80;
std::string quoted(std::string_view text, char quote = '\'');

// `text` as one word of a POSIX shell's command line, for the commands the
// bench shows to be pasted (replaying a recording or a shrunk violation):
// bare when it holds only letters, digits and @%+=:,./_-, else in single
// quotes, a single quote in it written '\''. Scenario and panel lines quote
// their words otherwise (line_words.h's written_word).
std::string shell_word(std::string_view text);

// `sentence` ending with a full stop.
std::string with_full_stop(std::string sentence);

// "FILE:LINE: message", the form every bad line of an input file is reported in.
std::string located(const std::string& file, int line, const std::string& message);

// The bound of every text file the bench reads (scenarios, panels, rules):
// far beyond any written by hand, and within what a 32-bit process can hold.
inline constexpr uint64_t max_text_file_bytes = 16ull * 1024 * 1024;

// The whole content of the file at `path`, without a UTF-8 byte-order mark
// at its start. Throws Error when it cannot be read: a device, a folder or a
// missing file as paths.h says, one naming the bound when it is larger than
// max_text_file_bytes, else "cannot read the `what` PATH.".
constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";
std::string read_text_file(const std::string& path, const std::string& what);

} // namespace bench::tool
