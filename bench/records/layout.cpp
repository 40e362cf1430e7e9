#include "bench/records/layout.h"

#include <algorithm>

namespace bench::records {
namespace {

#define RECORD_FIELD(record, member, owner, shape)                                                               \
    Field {                                                                                                      \
        #member, static_cast<uint32_t>(offsetof(record, member) / 4 + 1),                                        \
            static_cast<uint32_t>(sizeof(static_cast<record*>(nullptr)->member) / 4), Owner::owner, Shape::shape \
    }
// A field of a record nested at the start of `record` (the element header,
// the common part of a version-700 gauge header), named without the nesting.
#define WRAPPED_FIELD(record, wrapper, member, owner, shape)                                                     \
    Field {                                                                                                      \
        #member, static_cast<uint32_t>(offsetof(record, wrapper.member) / 4 + 1),                                \
            static_cast<uint32_t>(sizeof(static_cast<record*>(nullptr)->wrapper.member) / 4), Owner::owner,      \
            Shape::shape                                                                                         \
    }

// The fifteen header words, at the start of every element record.
#define ELEMENT_HEADER_FIELDS(record)                                           \
    WRAPPED_FIELD(record, header, element_type, module, word),                  \
        WRAPPED_FIELD(record, header, resource_id, module, word),               \
        WRAPPED_FIELD(record, header, position, module, point),                 \
        WRAPPED_FIELD(record, header, previous_position, host_install, point),  \
        WRAPPED_FIELD(record, header, offset, host_live, point),                \
        WRAPPED_FIELD(record, header, gauge_header, module, word),              \
        WRAPPED_FIELD(record, header, previous_element, host_install, word),    \
        WRAPPED_FIELD(record, header, next_list, module, word),                 \
        WRAPPED_FIELD(record, header, failure_records, module, word),           \
        WRAPPED_FIELD(record, header, image_flags, module, word),               \
        WRAPPED_FIELD(record, header, asi_flags, module, word),                 \
        WRAPPED_FIELD(record, header, reserved, zero, word)

// A MODULE_VAR inside a record: the module's id, the host's other words.
#define MODULE_VAR_FIELDS(record, var)                                    \
    RECORD_FIELD(record, var.id, module, word),                           \
        RECORD_FIELD(record, var.var_reference, host_install, word),      \
        RECORD_FIELD(record, var.var_type, host_install, word),           \
        RECORD_FIELD(record, var.value, host_live, float64),              \
        RECORD_FIELD(record, var.previous_value, host_live, float64)

// The 22 words common to both header versions, through `field(member, owner, shape)`.
#define GAUGE_HEADER_FIELDS(field)                                                                          \
    field(gauge_header_version, module, word), field(gauge_name, module, word),                             \
        field(elements_list, module, word), field(query_routine, module, function),                         \
        field(install_routine, module, function), field(initialize_routine, module, function),              \
        field(update_routine, module, function), field(generate_routine, module, function),                 \
        field(draw_routine, module, function), field(kill_routine, module, function),                       \
        field(reserved, zero, word), field(size_x_mm, module, word), field(zero_words, zero, array),        \
        field(mouse_rect, module, word), field(gauge_callback, module, function)
#define HEADER_610_FIELD(member, owner, shape) RECORD_FIELD(GAUGEHDR, member, owner, shape)
#define HEADER_700_FIELD(member, owner, shape) WRAPPED_FIELD(GAUGEHDR_700, common, member, owner, shape)

constexpr Field linkage_fields[] = {
    RECORD_FIELD(GAUGESLINKAGE, module_id, module, word),
    RECORD_FIELD(GAUGESLINKAGE, module_init, module, function),
    RECORD_FIELD(GAUGESLINKAGE, module_deinit, module, function),
    RECORD_FIELD(GAUGESLINKAGE, module_flags, module, word),
    RECORD_FIELD(GAUGESLINKAGE, module_status, module, word),
    RECORD_FIELD(GAUGESLINKAGE, module_version, module, word),
};

constexpr Field import_entry_fields[] = {
    RECORD_FIELD(IMPORT_ENTRY, id, module, word),
    RECORD_FIELD(IMPORT_ENTRY, table, host_install, word),
};

constexpr Field header_610_fields[] = {GAUGE_HEADER_FIELDS(HEADER_610_FIELD)};
constexpr Field header_700_fields[] = {
    GAUGE_HEADER_FIELDS(HEADER_700_FIELD),
    RECORD_FIELD(GAUGEHDR_700, zero_tail, zero, array),
};

constexpr Field element_header_fields[] = {ELEMENT_HEADER_FIELDS(ELEMENT_STATIC_IMAGE)};

constexpr Field static_image_610_fields[] = {
    ELEMENT_HEADER_FIELDS(ELEMENT_STATIC_IMAGE),
    RECORD_FIELD(ELEMENT_STATIC_IMAGE, image_reference, host_install, word),
    RECORD_FIELD(ELEMENT_STATIC_IMAGE, zero_tail, zero, array),
};
constexpr Field static_image_700_fields[] = {
    ELEMENT_HEADER_FIELDS(ELEMENT_STATIC_IMAGE_700),
    RECORD_FIELD(ELEMENT_STATIC_IMAGE_700, image_reference, host_install, word),
    RECORD_FIELD(ELEMENT_STATIC_IMAGE_700, zero_tail, zero, array),
};

constexpr Field icon_fields[] = {
    ELEMENT_HEADER_FIELDS(ELEMENT_ICON),
    MODULE_VAR_FIELDS(ELEMENT_ICON, source_var),
    RECORD_FIELD(ELEMENT_ICON, callback, module, function),
    RECORD_FIELD(ELEMENT_ICON, zero_words_a, zero, array),
    RECORD_FIELD(ELEMENT_ICON, icon_count, module, word),
    RECORD_FIELD(ELEMENT_ICON, zero_words_b, zero, array),
};

constexpr Field slider_fields[] = {
    ELEMENT_HEADER_FIELDS(ELEMENT_SLIDER),
    MODULE_VAR_FIELDS(ELEMENT_SLIDER, source_var_x),
    RECORD_FIELD(ELEMENT_SLIDER, callback_x, module, function),
    RECORD_FIELD(ELEMENT_SLIDER, scale_x, module, float64),
    RECORD_FIELD(ELEMENT_SLIDER, zero_word, zero, word),
    MODULE_VAR_FIELDS(ELEMENT_SLIDER, source_var_y),
    RECORD_FIELD(ELEMENT_SLIDER, callback_y, module, function),
    RECORD_FIELD(ELEMENT_SLIDER, scale_y, module, float64),
    RECORD_FIELD(ELEMENT_SLIDER, zero_words, zero, array),
};

constexpr Field string_fields[] = {
    ELEMENT_HEADER_FIELDS(ELEMENT_STRING),
    MODULE_VAR_FIELDS(ELEMENT_STRING, source_var_1),
    MODULE_VAR_FIELDS(ELEMENT_STRING, source_var_2),
    MODULE_VAR_FIELDS(ELEMENT_STRING, source_var_3),
    RECORD_FIELD(ELEMENT_STRING, zero_words_a, zero, array),
    RECORD_FIELD(ELEMENT_STRING, callback, module, function),
    RECORD_FIELD(ELEMENT_STRING, text_buffer, host_install, word),
    RECORD_FIELD(ELEMENT_STRING, zero_word_b, zero, word),
    RECORD_FIELD(ELEMENT_STRING, box_size, module, point),
    RECORD_FIELD(ELEMENT_STRING, zero_words_c, zero, array),
    RECORD_FIELD(ELEMENT_STRING, text_colour, module, word),
    RECORD_FIELD(ELEMENT_STRING, background_colour, module, word),
    RECORD_FIELD(ELEMENT_STRING, highlight_colour, module, word),
    RECORD_FIELD(ELEMENT_STRING, zero_words_d, zero, array),
    RECORD_FIELD(ELEMENT_STRING, font_face, module, array),
    RECORD_FIELD(ELEMENT_STRING, font_weight, module, word),
    RECORD_FIELD(ELEMENT_STRING, char_set, module, word),
    RECORD_FIELD(ELEMENT_STRING, text_format, module, word),
    RECORD_FIELD(ELEMENT_STRING, char_count, module, word),
    RECORD_FIELD(ELEMENT_STRING, zero_words_e, zero, array),
};

constexpr Field failure_record_fields[] = {
    RECORD_FIELD(FAILURE_RECORD, failure_key, module, word),
    RECORD_FIELD(FAILURE_RECORD, action, module, word),
    RECORD_FIELD(FAILURE_RECORD, zero_word, zero, word),
};

constexpr Field mouse_rect_fields[] = {
    RECORD_FIELD(MOUSERECT, rect_type, module, word),
    RECORD_FIELD(MOUSERECT, box, module, box),
    RECORD_FIELD(MOUSERECT, cursor, module, word),
    RECORD_FIELD(MOUSERECT, help_id, module, word),
    RECORD_FIELD(MOUSERECT, mouse_flags, module, word),
    RECORD_FIELD(MOUSERECT, event_id, module, word),
    RECORD_FIELD(MOUSERECT, mouse_function, module, function),
    RECORD_FIELD(MOUSERECT, data, module, word),
};

#undef HEADER_700_FIELD
#undef HEADER_610_FIELD
#undef GAUGE_HEADER_FIELDS
#undef WRAPPED_FIELD
#undef MODULE_VAR_FIELDS
#undef ELEMENT_HEADER_FIELDS
#undef RECORD_FIELD

// Every table covers its record word for word, without gaps.
constexpr bool covers(Layout layout, size_t bytes) {
    uint32_t next = 1;
    for (const Field& field : layout) {
        if (field.first_word != next || field.words == 0) return false;
        next += field.words;
    }
    return (next - 1) * 4 == bytes;
}
static_assert(covers(linkage_fields, offsetof(GAUGESLINKAGE, gauge_headers)));
static_assert(covers(import_entry_fields, sizeof(IMPORT_ENTRY)));
static_assert(covers(header_610_fields, sizeof(GAUGEHDR)));
static_assert(covers(header_700_fields, sizeof(GAUGEHDR_700)));
static_assert(covers(element_header_fields, sizeof(ELEMENT_HEADER)));
static_assert(covers(static_image_610_fields, sizeof(ELEMENT_STATIC_IMAGE)));
static_assert(covers(static_image_700_fields, sizeof(ELEMENT_STATIC_IMAGE_700)));
static_assert(covers(icon_fields, sizeof(ELEMENT_ICON)));
static_assert(covers(slider_fields, sizeof(ELEMENT_SLIDER)));
static_assert(covers(string_fields, sizeof(ELEMENT_STRING)));
static_assert(covers(failure_record_fields, sizeof(FAILURE_RECORD)));
static_assert(covers(mouse_rect_fields, sizeof(MOUSERECT)));

} // namespace

std::string word_name(const Field& field, uint32_t i) {
    const std::string name(field.name);
    switch (field.shape) {
    case Shape::word:
    case Shape::function: return name;
    case Shape::array: return name + "[" + std::to_string(i) + "]";
    case Shape::point: return name + (i == 0 ? ".x" : ".y");
    case Shape::box: {
        static const char* const parts[] = {".x", ".y", ".width", ".height"};
        return name + parts[std::min<uint32_t>(i, 3)];
    }
    case Shape::float64: return name + (i == 0 ? " (low word)" : " (high word)");
    }
    return name;
}

uint32_t layout_words(Layout layout) { return layout.empty() ? 0 : layout.back().first_word - 1 + layout.back().words; }

const Field* find_field(Layout layout, std::string_view name) {
    for (const Field& field : layout) {
        if (field.name == name) return &field;
    }
    return nullptr;
}

Layout linkage_layout() { return linkage_fields; }
Layout import_entry_layout() { return import_entry_fields; }
Layout gauge_header_layout(uint32_t version) {
    return version == GAUGE_HEADER_VERSION_700 ? Layout(header_700_fields) : Layout(header_610_fields);
}
Layout element_header_layout() { return element_header_fields; }
Layout element_layout(uint32_t type, uint32_t version) {
    switch (type) {
    case ELEMENT_TYPE_STATIC_IMAGE:
        return version == GAUGE_HEADER_VERSION_700 ? Layout(static_image_700_fields) : Layout(static_image_610_fields);
    case ELEMENT_TYPE_STRING: return string_fields;
    case ELEMENT_TYPE_SLIDER: return slider_fields;
    case ELEMENT_TYPE_ICON: return icon_fields;
    default: return element_header_fields;
    }
}
Layout failure_record_layout() { return failure_record_fields; }
Layout mouse_rect_layout() { return mouse_rect_fields; }

std::span<const uint32_t> source_var_offsets(uint32_t type) {
    static constexpr uint32_t icon[] = {offsetof(ELEMENT_ICON, source_var)};
    static constexpr uint32_t slider[] = {offsetof(ELEMENT_SLIDER, source_var_x), offsetof(ELEMENT_SLIDER, source_var_y)};
    static constexpr uint32_t string[] = {offsetof(ELEMENT_STRING, source_var_1), offsetof(ELEMENT_STRING, source_var_2),
                                          offsetof(ELEMENT_STRING, source_var_3)};
    switch (type) {
    case ELEMENT_TYPE_ICON: return icon;
    case ELEMENT_TYPE_SLIDER: return slider;
    case ELEMENT_TYPE_STRING: return string;
    default: return {};
    }
}

} // namespace bench::records
