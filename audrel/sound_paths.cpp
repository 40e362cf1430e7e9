#include "sound_paths.h"

#include <vector>

namespace audrel {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

std::vector<std::string> split_parts(const std::string& path) {
    std::vector<std::string> parts(1);
    for (char c : path) {
        if (is_separator(c))
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// Windows drops trailing dots and spaces from a path part, so ".. " would
// act as ".."; a part that is nothing but dots and spaces is refused, except
// a lone ".".
bool part_allowed(const std::string& part) {
    if (part == ".") return true;
    return part.find_last_not_of(". ") != std::string::npos;
}

} // namespace

std::optional<std::string> resolve_sound_path(const std::string& folder, const std::string& relative) {
    if (relative.find(':') != std::string::npos) return std::nullopt;
    std::vector<std::string> parts = split_parts(relative);
    // The last part names the file; "." parts stand for the folder they are in.
    if (parts.back().empty() || parts.back() == ".") return std::nullopt;
    std::string joined = folder;
    for (const std::string& part : parts) {
        if (!part_allowed(part)) return std::nullopt;
        if (part == ".") continue;
        if (!joined.empty() && !is_separator(joined.back())) joined += '\\';
        joined += part;
    }
    return joined;
}

std::string folder_of(const std::string& file_path) {
    size_t last = file_path.find_last_of("\\/");
    return last == std::string::npos ? std::string() : file_path.substr(0, last);
}

} // namespace audrel
