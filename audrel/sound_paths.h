// Turns a sound path as a gauge gives it ("Sound\kvt1.wav") into a file path
// inside the sound folder. Pure logic: no files, no Windows.
#pragma once

#include <optional>
#include <string>

namespace audrel {

// `folder` joined with `relative` by backslashes, or nothing when `relative`
// would leave the folder or is no relative file path: empty, starting with a
// separator, holding a drive or stream colon, an empty part, a part made of
// dots and spaces only (such as ".."; a lone "." is allowed but cannot name
// the file), or ending in a separator. Forward slashes count as separators and become backslashes.
std::optional<std::string> resolve_sound_path(const std::string& folder, const std::string& relative);

// The folder part of a file path: everything before its last separator, or
// "" when it has none.
std::string folder_of(const std::string& file_path);

} // namespace audrel
