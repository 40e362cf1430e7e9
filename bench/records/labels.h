// How every command, JSON result, message and page names a gauge, an element
// and a mouse-area record (a mouse area is never named otherwise). Elements
// are numbered by their index in drawing order, the root 0 (the numbers the
// scenario language's `expect text N` takes); mouse records by their index in
// the table, from 0.
//     gauge "Dravon"
//     element 1 (icon, resource 200)
//     mouse record 3 (end of parent)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bench::records {

std::string gauge_label(std::string_view name);
std::string element_label(size_t index, uint32_t type, int32_t resource_id);
std::string mouse_record_label(size_t index, uint32_t rect_type);
// A record's label in a sentence about a gauge: `element 1 (icon, resource 200) of gauge "Dravon"`.
std::string of_gauge(const std::string& label, std::string_view gauge_name);

// "static image", "string", "slider", "icon"; null for an unknown type.
const char* element_type_name(uint32_t type);
// "end of list", "parent", "child", "end of parent"; null for an unknown type.
const char* mouse_type_name(uint32_t type);

} // namespace bench::records
