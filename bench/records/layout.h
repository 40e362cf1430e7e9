// One table per record type, made with offsetof on the framework's own
// types: each field's name (as in framework/*.h), its first word (counted
// from 1, as the interface's tables count), its width in words, its shape and
// who owns it. The walker, the checks and the stress run's record watch read
// layouts only from here.
#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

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

// Where in an element record of `type` its source variables lie (byte
// offsets, in record order): the variables the host reads for it before each
// update. None for a type that has none, or that is unknown.
std::span<const uint32_t> source_var_offsets(uint32_t type);

// The source variables of `element` (an ELEMENT_HEADER, const or not), by
// source_var_offsets.
template <class Header>
    requires std::same_as<std::remove_const_t<Header>, ELEMENT_HEADER>
auto source_vars(Header& element) {
    constexpr bool read_only = std::is_const_v<Header>;
    using Var = std::conditional_t<read_only, const MODULE_VAR, MODULE_VAR>;
    using Byte = std::conditional_t<read_only, const char, char>;
    std::vector<Var*> vars;
    for (uint32_t offset : source_var_offsets(element.element_type)) {
        vars.push_back(reinterpret_cast<Var*>(reinterpret_cast<Byte*>(&element) + offset));
    }
    return vars;
}

// Words of the fixed part of Linkage, before the gauge-header list.
inline constexpr uint32_t linkage_fixed_words = offsetof(GAUGESLINKAGE, gauge_headers) / 4;
inline constexpr uint32_t element_header_words = sizeof(ELEMENT_HEADER) / 4;

} // namespace bench::records
