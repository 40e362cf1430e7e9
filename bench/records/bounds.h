// The bounds of every walk over a module's records. A list without its
// terminator within these is broken, for the host that refuses it and for the
// check that reports it alike; messages and check descriptions quote these
// constants, never their values.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bench::records {

inline constexpr uint32_t max_gauges = 64;           // gauge-header list of Linkage
inline constexpr uint32_t max_import_entries = 64;   // ImportTable up to its end entry
inline constexpr uint32_t max_list_entries = 1024;   // one element list or next list
inline constexpr uint32_t max_elements = 4096;       // one element tree
inline constexpr uint32_t max_tree_depth = 64;       // next lists below the root
inline constexpr uint32_t max_failure_records = 256; // one failure list
inline constexpr uint32_t max_mouse_records = 4096;  // one mouse-area table
inline constexpr uint32_t max_name_length = 256;     // a gauge name without its NUL
inline constexpr uint32_t max_text_chars = 4096;     // a string's char_count
inline constexpr int32_t max_box_pixels = 8192;      // each side of a string's text box

// Problems of one kind a walk keeps; a broken module can repeat a fault
// millions of times, and the rest are only counted.
inline constexpr size_t max_problems = 256;
// How far into a version-610 install routine the mouse table's address is looked for.
inline constexpr uint32_t max_routine_bytes = 512;
// A module file larger than this is not read at all: the four gauges are a
// few hundred KiB, and a file of hundreds of MiB (a build that appended
// something, or the wrong file) would exhaust a 32-bit process's memory.
inline constexpr uint64_t max_module_file_bytes = 64ull * 1024 * 1024;

} // namespace bench::records
