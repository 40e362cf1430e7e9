#include "bench/tool/line_words.h"

namespace bench::tool {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(std::string_view text) {
    size_t first = 0, last = text.size();
    while (first < last && is_blank(text[first])) ++first;
    while (last > first && (is_blank(text[last - 1]) || text[last - 1] == '\r')) --last;
    return std::string(text.substr(first, last - first));
}

} // namespace

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string without_comment(std::string_view line, Comments comments) {
    std::string text = trimmed(line);
    if (!text.empty() && text[0] == '#') return {};
    for (size_t i = 0; i < text.size(); ++i) {
        bool starts_word = i == 0 || is_blank(text[i - 1]);
        bool ends_word = i + 1 == text.size() || is_blank(text[i + 1]);
        if (text[i] == '"' && starts_word) {
            size_t close = text.find('"', i + 1);
            if (close == std::string::npos) break;
            i = close;
        } else if (text[i] == '#' && (comments == Comments::anywhere || (starts_word && ends_word))) {
            return trimmed(std::string_view(text).substr(0, i));
        }
    }
    return text;
}

std::vector<Word> split_words(std::string_view line) {
    std::vector<Word> words;
    size_t i = 0;
    while (true) {
        while (i < line.size() && is_blank(line[i])) ++i;
        if (i == line.size()) break;
        if (line[i] == '"') {
            size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos) throw LineError("a quoted word is not closed: add the closing \"");
            words.push_back({std::string(line.substr(i + 1, close - i - 1)), true});
            i = close + 1;
            if (i < line.size() && !is_blank(line[i])) throw LineError("a closing \" must be followed by a blank");
            continue;
        }
        size_t end = i;
        while (end < line.size() && !is_blank(line[end])) ++end;
        words.push_back({std::string(line.substr(i, end - i)), false});
        i = end;
    }
    return words;
}

std::string written_word(std::string_view text, bool quote) {
    if (text.find('\n') != std::string_view::npos) throw LineError("a word cannot hold a line break");
    quote = quote || text.empty() || text == "#" || text[0] == '"' || text.find_first_of(" \t\r") != std::string_view::npos;
    if (!quote) return std::string(text);
    if (text.find('"') != std::string_view::npos) {
        throw LineError("a word in double quotes cannot hold a double quote, and this one needs them");
    }
    return "\"" + std::string(text) + "\"";
}

} // namespace bench::tool
