// Bounded walks over a module's records. Every pointer is checked to lie
// inside the module's image before it is read, and every list, tree and table
// walk stops at a fixed bound, so a damaged module gives an Error sentence
// instead of a crash or an endless loop.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "framework/linkage.h"

namespace bench {
class Module;

namespace detail {

constexpr size_t max_gauges = 64;             // gauge-header list of Linkage
constexpr size_t max_import_entries = 64;     // ImportTable up to its end entry
constexpr size_t max_list_entries = 1024;     // one element list
constexpr size_t max_elements = 4096;         // one tree
constexpr size_t max_tree_depth = 64;
constexpr size_t max_failure_records = 256;   // one failure list
constexpr size_t max_mouse_records = 4096;    // one mouse-area table
constexpr size_t max_name_length = 256;       // gauge names
constexpr uint32_t max_text_chars = 4096;     // a string's char_count
constexpr int32_t max_box_pixels = 8192;      // a string's box size

// `gauge "NAME"`; the header must have passed check_gauge_header.
std::string gauge_label(const GAUGEHDR& gauge);
// `element N (TYPE, resource R) of gauge "NAME"`, N counted from 0 in drawing order.
std::string element_label(size_t index, const ELEMENT_HEADER& element, const GAUGEHDR& gauge);

// The record size of an element type in a header version, 0 for an unknown type.
size_t element_record_bytes(uint32_t element_type, uint32_t header_version);

// The gauge's name, read within bounds; throws if it is not readable.
std::string read_gauge_name(const Module& module, const GAUGEHDR* gauge, size_t gauge_index);
// Checks a header: size for its version, name, routines, element tree and (700)
// mouse table. Throws Error naming the gauge and the fault.
void check_gauge_header(const Module& module, const GAUGEHDR* gauge, size_t gauge_index);

struct TreeEntry {
    ELEMENT_HEADER* element;
    ELEMENT_HEADER* parent; // null for the root
};
// The gauge's element tree from `root` in drawing order: each element, then
// its next list, depth first. Checks every element's record, list
// terminators, failure lists and callbacks. Throws Error.
std::vector<TreeEntry> walk_element_tree(const Module& module, const GAUGEHDR& gauge, ELEMENT_HEADER* root);

// The failure list of an element, without its end record (checked by the walk).
std::vector<FAILURE_RECORD> read_failure_list(const FAILURE_RECORD* list);

struct MouseTableEntry {
    size_t index;            // position in the table
    const MOUSERECT* record;
    int parent;              // index into the result of the enclosing parent, -1 at top level
};
// The table's parents and children up to its end-of-list record, with their
// nesting. Checks types, balance, mouse functions and the bound. Throws Error.
std::vector<MouseTableEntry> walk_mouse_table(const Module& module, const MOUSERECT* table, const GAUGEHDR& gauge);

} // namespace detail
} // namespace bench
