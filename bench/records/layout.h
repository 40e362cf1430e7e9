// One table per record type, made with offsetof on the framework's own
// types: each field's name (as in framework/*.h), its first word (counted
// from 1, as the interface's tables count), its width in words, its shape and
// who owns it. The walker, the checks and the stress run's record watch read
// layouts only from here.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "framework/linkage.h"

namespace bench::records {

// Who writes a field.
enum class Owner : uint8_t {
    module,       // the module sets it in its static record; nobody changes it
    zero,         // a word the record gives as 0; nobody writes it
    host_install, // 0 until install; the host fills it at install and keeps it until kill
    host_live,    // 0 until install; the host rewrites it as it runs (values, offsets)
};

// How a field's words are named one by one.
enum class Shape : uint8_t {
    word,     // one word: "name"
    array,    // "name[0]", "name[1]", ...
    point,    // PIXPOINT: "name.x", "name.y"
    box,      // MOUSE_BOX: "name.x", "name.y", "name.width", "name.height"
    float64,  // FLOAT64: "name (low word)", "name (high word)"
    function, // one word, a pointer into the module's code (or NULL)
};

struct Field {
    const char* name;    // nested fields as "source_var.value"
    uint32_t first_word; // counted from 1
    uint32_t words;
    Owner owner;
    Shape shape;

    uint32_t offset() const { return (first_word - 1) * 4; }
    bool host_owned() const { return owner == Owner::host_install || owner == Owner::host_live; }
};

using Layout = std::span<const Field>;

// The name of word `i` (from 0) of `field`, e.g. "position.y", "zero_words_a[2]".
std::string word_name(const Field& field, uint32_t i);
// The words a layout covers.
uint32_t layout_words(Layout layout);
// The field called `name`; null when the layout has none.
const Field* find_field(Layout layout, std::string_view name);

// Linkage up to its gauge-header list (the list is a NULL-terminated array).
Layout linkage_layout();
Layout import_entry_layout();
// 22 words for version 610 (and unknown versions), 30 for version 700.
Layout gauge_header_layout(uint32_t version);
// The element record of `type` in a gauge of header `version`; for an
// unknown type, the element header alone (15 words).
Layout element_layout(uint32_t type, uint32_t version);
Layout element_header_layout();
Layout failure_record_layout();
Layout mouse_rect_layout();

// Words of the fixed part of Linkage, before the gauge-header list.
inline constexpr uint32_t linkage_fixed_words = offsetof(GAUGESLINKAGE, gauge_headers) / 4;
inline constexpr uint32_t element_header_words = sizeof(ELEMENT_HEADER) / 4;

} // namespace bench::records
