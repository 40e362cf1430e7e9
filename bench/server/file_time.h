// A file's modification time and size, as the live bench watches module
// files, and its path as the bench names it to the user.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace live {

struct FileStamp {
    uint64_t written = 0; // Windows file time, 100 ns since 1601
    uint64_t size = 0;
    bool operator==(const FileStamp&) const = default;
};

// Empty when the file cannot be read.
std::optional<FileStamp> file_stamp(const std::string& path);
// "2026-12-20 23:41:07 UTC"; empty when the file cannot be read.
std::string file_time_text(const std::string& path);

// `path` with one separator throughout, the one the user's own `users_path`
// uses ('/' unless it has only backslashes): a panel's folder joined with a
// module's name would otherwise read "build/dist\Quellan.gau".
std::string shown_path(const std::string& path, const std::string& users_path);

} // namespace live
