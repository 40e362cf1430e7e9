#include "bench/tool/paths.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>

#include "bench/tool/error.h"

namespace bench::tool {
namespace fs = std::filesystem;
namespace {

// conin$ and conout$ are the console's input and output, as Wine opens them.
constexpr std::array<std::string_view, 24> device_names = {
    "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6",   "com7",    "com8",
    "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9", "conin$", "conout$",
};

// The device a single name stands for: Windows reads the name up to its first
// dot or colon, without the blanks that end it, in any case.
std::optional<std::string> device_of_name(std::string name) {
    name = name.substr(0, name.find_first_of(".:"));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (std::find(device_names.begin(), device_names.end(), lower) == device_names.end()) return std::nullopt;
    std::string upper = lower;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    return upper;
}

std::string device_sentence(const std::string& path, const std::string& device, const std::string& what) {
    return path + " names the Windows device " + device +
           ", which Windows and Wine open instead of a file; give the " + what + " another name.";
}

void refuse_device(const std::string& path, const std::string& what) {
    if (auto device = device_named_by(path)) throw Error(device_sentence(path, *device, what));
}

} // namespace

std::optional<std::string> device_named_by(const std::string& path) {
    for (const fs::path& part : fs::path(path)) {
        const std::string name = part.string();
        if (name == "." || name == "..") continue;
        if (auto device = device_of_name(name)) return device;
    }
    return std::nullopt;
}

std::optional<std::string> unreadable_file(const std::string& path, const std::string& what) {
    if (auto device = device_named_by(path)) return device_sentence(path, *device, what);
    std::error_code ignored;
    const fs::file_status status = fs::status(path, ignored);
    if (fs::is_directory(status)) return path + " is a folder, not a " + what + ".";
    if (!fs::exists(status)) return path + " was not found.";
    return std::nullopt;
}

void check_input_file(const std::string& path, const std::string& what) {
    if (auto problem = unreadable_file(path, what)) throw Error(*problem);
}

void check_output_file(const std::string& path, const std::string& what) {
    refuse_device(path, what);
    std::error_code ignored;
    if (fs::is_directory(path, ignored)) throw Error(path + " is a folder, not a " + what + "; give a file name.");
    const fs::path folder = fs::path(path).parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ignored)) {
        throw Error("the " + what + " " + path + " cannot be written: there is no folder " + folder.generic_string() +
                    ".");
    }
}

void check_folder(const std::string& path, const std::string& what) {
    refuse_device(path, what);
    std::error_code ignored;
    if (fs::exists(path, ignored) && !fs::is_directory(path, ignored)) {
        throw Error(path + " is a file, where the " + what + " was meant; give a folder.");
    }
}

std::string shown_path(const std::string& path, const std::string& users_path) {
    const bool backslashes = users_path.find('\\') != std::string::npos && users_path.find('/') == std::string::npos;
    std::string text = path;
    for (char& c : text) {
        if (c == '/' || c == '\\') c = backslashes ? '\\' : '/';
    }
    return text;
}

const char* const file_name_rule =
    "up to 64 letters, digits, '_', '-' or '.', beginning with a letter, digit or '_' and not ending with '.'";

bool follows_file_name_rule(const std::string& name) {
    if (name.empty() || name.size() > 64 || name.front() == '-' || name.front() == '.' || name.back() == '.') {
        return false;
    }
    for (char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                             c == '-' || c == '.';
        if (!allowed) return false;
    }
    return true;
}

} // namespace bench::tool
