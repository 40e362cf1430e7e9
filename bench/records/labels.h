// How every command, JSON result, message and page names a gauge, an element,
// a mouse-area record (a mouse area is never named otherwise), a list entry
// and a failure record.
//
// One numbering rule: the number in a label is the record's index, counted
// from 0 as a subscript counts it, so `Linkage > gauge_headers[0]` is gauge 0
// and a table's first record is record 0. Elements are numbered by drawing
// order, the root 0 (the numbers the scenario language's `expect text N`
// takes and `run --list-elements` prints); mouse records by their place in the
// mouse-area table; entries by their place in their list; failure records by
// their place in their list. A record's words are the exception, numbered
// as the interface's tables number them, from 1 (`zero_words[0] (word 13)`,
// bench/records/layout.h). Sentences that count ("2 elements") count as
// people do.
//     gauge "Dravon"
//     gauge 0                      (a gauge whose name cannot be read)
//     element 1 (icon, resource 200)
//     mouse record 3 (end of parent)
//     entry 0                      (of an element list, a next list or the import table)
//     record 0                     (of a failure-record list)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bench::records {

std::string gauge_label(std::string_view name);
std::string unnamed_gauge_label(size_t index);
std::string element_label(size_t index, uint32_t type, int32_t resource_id);
std::string mouse_record_label(size_t index, uint32_t rect_type);
std::string entry_label(size_t index);
std::string failure_record_label(size_t index);
// A record's label in a sentence about a gauge: `element 1 (icon, resource 200) of gauge "Dravon"`.
std::string of_gauge(const std::string& label, std::string_view gauge_name);

// "static image", "string", "slider", "icon"; null for an unknown type.
const char* element_type_name(uint32_t type);
// "end of list", "parent", "child", "end of parent"; null for an unknown type.
const char* mouse_type_name(uint32_t type);

} // namespace bench::records
