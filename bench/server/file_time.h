// A file's modification time and size, as the live bench watches module
// files.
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

} // namespace live
