// How the bench reads the lines of every text file people write for it
// (scenarios, event rules, panel files, a gauge's rules): the lines, each
// without its comment, split into words. Blanks (spaces, tabs) separate
// words; a word in double quotes may hold blanks (a quote opens a word only
// where a word begins, so `a"b` is a word as written). A line whose first word
// begins with `#` is all comment; elsewhere a `#` standing alone as a word,
// outside quotes, starts one, so that colours such as #1E2226 keep theirs.
// A gauge's rules file, which holds no colours, has always ended a line at
// any `#` outside quotes (Comments::anywhere), and files written so keep
// reading as they did.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bench::tool {

// A line's trouble: thrown by a reader of one line, caught by the file's
// reader and reported with the line's number.
struct LineError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Word {
    std::string text;
    bool quoted = false;
};

// The lines of `text`, split at each newline (a last line may lack one);
// a carriage return before the newline belongs to the line.
std::vector<std::string_view> split_lines(std::string_view text);

// Where a comment may start.
enum class Comments {
    word,     // a line beginning with `#`, or a `#` standing alone as a word
    anywhere, // any `#` outside quotes
};

// The line without blanks around it (a carriage return counts as one at its
// end) and without its comment.
std::string without_comment(std::string_view line, Comments comments = Comments::word);

// The words of a line that has no comment. Throws LineError for a quote that
// is not closed or not followed by a blank.
std::vector<Word> split_words(std::string_view line);

// `text` as a word of a line, the way split_words reads it back: bare, or in
// double quotes when it is empty, holds a blank or a carriage return, begins
// with a quote, is a lone `#`, or `quote` asks for it. Throws LineError for a
// text that no word can hold: a line break, or a double quote in a word that
// needs quotes (a quoted word ends at the next quote).
std::string written_word(std::string_view text, bool quote = false);

} // namespace bench::tool
