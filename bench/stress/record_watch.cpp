#include "bench/stress/record_watch.h"

#include <cstdio>
#include <set>

#include "bench/host/record_walk.h"

namespace bench::stress {
namespace {

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

} // namespace

// Field lists name every word of a record, in order. Helpers spell the
// multi-word fields: a PIXPOINT as .x and .y, a box as .x .y .width .height,
// a FLOAT64 as its low and high word, an array by index.
struct RecordWatch::Fields {
    std::vector<Field> list;

    Fields& word(const std::string& name, Rule rule = Rule::module_fixed) {
        list.push_back({name, rule});
        return *this;
    }
    Fields& words(const std::string& name, uint32_t count, Rule rule = Rule::module_fixed) {
        for (uint32_t i = 0; i < count; ++i) word(name + "[" + std::to_string(i) + "]", rule);
        return *this;
    }
    Fields& point(const std::string& name, Rule rule = Rule::module_fixed) {
        return word(name + ".x", rule).word(name + ".y", rule);
    }
    Fields& box(const std::string& name) {
        return word(name + ".x").word(name + ".y").word(name + ".width").word(name + ".height");
    }
    Fields& float64(const std::string& name, Rule rule = Rule::module_fixed) {
        return word(name + " (low word)", rule).word(name + " (high word)", rule);
    }
    Fields& module_var(const std::string& name) {
        return word(name + ".id")
            .word(name + ".var_reference", Rule::host_installed)
            .word(name + ".var_type", Rule::host_installed)
            .float64(name + ".value", Rule::host_live)
            .float64(name + ".previous_value", Rule::host_live);
    }
};

RecordWatch::RecordWatch(const Module& module, const GAUGEHDR& gauge, const GaugeRules& rules)
    : module_(module), gauge_(gauge) {
    const GAUGESLINKAGE* linkage = module.linkage();
    watch("`Linkage`", linkage,
          Fields{}.word("module_id").word("module_init").word("module_deinit").word("module_flags")
              .word("module_status").word("module_version"));
    watch_pointer_list("the gauge-header list of `Linkage`", reinterpret_cast<void* const*>(linkage->gauge_headers));

    Fields imports;
    const IMPORT_ENTRY* entries = &module.import_table()->panels;
    for (size_t i = 0;; ++i) { // Module::load checked that the end entry comes
        imports.word("entry " + std::to_string(i) + " id").word("entry " + std::to_string(i) + " table");
        if (entries[i].id == IMPORT_ID_END) break;
    }
    watch("`ImportTable`", entries, imports);

    Fields header;
    header.word("gauge_header_version").word("gauge_name").word("elements_list").word("query_routine")
        .word("install_routine").word("initialize_routine").word("update_routine").word("generate_routine")
        .word("draw_routine").word("kill_routine").word("reserved").word("size_x_mm").words("zero_words", 8)
        .word("mouse_rect").word("gauge_callback");
    if (gauge.gauge_header_version == GAUGE_HEADER_VERSION_700) header.words("zero_tail", 8);
    watch("the header of " + detail::gauge_label(gauge), &gauge, header);

    watch_pointer_list("the element list of " + detail::gauge_label(gauge),
                       reinterpret_cast<void* const*>(gauge.elements_list));
    watch_elements(rules);
    if (gauge.gauge_header_version == GAUGE_HEADER_VERSION_700) add_mouse_table(gauge.mouse_rect);
}

void RecordWatch::watch(const std::string& label, const void* record, const Fields& fields) {
    const auto* word = static_cast<const uint32_t*>(record);
    const auto index = static_cast<uint32_t>(labels_.size());
    labels_.push_back(label);
    for (size_t i = 0; i < fields.list.size(); ++i) {
        words_.push_back({word + i, word[i], fields.list[i].rule, index, fields.list[i].name});
    }
}

// A NULL-terminated pointer list that the host's load checks found terminated.
void RecordWatch::watch_pointer_list(const std::string& label, void* const* list) {
    Fields entries;
    for (size_t i = 0;; ++i) {
        entries.word("entry " + std::to_string(i));
        if (list[i] == nullptr) break;
    }
    watch(label, list, entries);
}

RecordWatch::Fields RecordWatch::element_fields(const ELEMENT_HEADER& element, bool hidden_bit_free) const {
    Fields fields;
    fields.word("element_type").word("resource_id").point("position")
        .point("previous_position", Rule::host_installed).point("offset", Rule::host_live).word("gauge_header")
        .word("previous_element", Rule::host_installed).word("next_list").word("failure_records")
        .word("image_flags", hidden_bit_free ? Rule::hidden_bit_free : Rule::module_fixed).word("asi_flags")
        .word("reserved");
    switch (element.element_type) {
    case ELEMENT_TYPE_STATIC_IMAGE:
        fields.word("image_reference", Rule::host_installed)
            .words("zero_tail", gauge_.gauge_header_version == GAUGE_HEADER_VERSION_700 ? 8 : 4);
        break;
    case ELEMENT_TYPE_ICON:
        fields.module_var("source_var").word("callback").words("zero_words_a", 5).word("icon_count")
            .words("zero_words_b", 4);
        break;
    case ELEMENT_TYPE_SLIDER:
        fields.module_var("source_var_x").word("callback_x").float64("scale_x").word("zero_word")
            .module_var("source_var_y").word("callback_y").float64("scale_y").words("zero_words", 6);
        break;
    case ELEMENT_TYPE_STRING:
        fields.module_var("source_var_1").module_var("source_var_2").module_var("source_var_3")
            .words("zero_words_a", 9).word("callback").word("text_buffer", Rule::host_installed).word("zero_word_b")
            .point("box_size").words("zero_words_c", 2).word("text_colour").word("background_colour")
            .word("highlight_colour").words("zero_words_d", 7).words("font_face", 8).word("font_weight")
            .word("char_set").word("text_format").word("char_count").words("zero_words_e", 3);
        break;
    default: break; // the host's load checks admit no other type
    }
    return fields;
}

void RecordWatch::watch_elements(const GaugeRules& rules) {
    const std::vector<detail::TreeEntry> tree = detail::walk_element_tree(module_, gauge_, gauge_root(gauge_));
    std::set<const FAILURE_RECORD*> failure_lists;
    for (size_t i = 0; i < tree.size(); ++i) {
        const ELEMENT_HEADER& element = *tree[i].element;
        const std::string label = detail::element_label(i, element, gauge_);
        const bool hidden_bit_free = std::find(rules.hidden_bit_resources.begin(), rules.hidden_bit_resources.end(),
                                               element.resource_id) != rules.hidden_bit_resources.end();
        watch(label, &element, element_fields(element, hidden_bit_free));
        if (element.next_list != nullptr) {
            watch_pointer_list("the next list of " + label, reinterpret_cast<void* const*>(element.next_list));
        }
        const FAILURE_RECORD* failures = element.failure_records;
        if (failures != nullptr && failure_lists.insert(failures).second) {
            Fields records;
            for (size_t r = 0;; ++r) { // the walk checked that the end record comes
                const std::string at = "record " + std::to_string(r) + " ";
                records.word(at + "failure_key").word(at + "action").word(at + "zero_word");
                if (failures[r].failure_key == 0) break;
            }
            watch("the failure list of " + label, failures, records);
        }
    }
}

bool RecordWatch::add_mouse_table(const MOUSERECT* table) {
    if (table == nullptr || !mouse_records_.empty()) return false;
    std::vector<MOUSERECT> records;
    for (size_t i = 0; i < detail::max_mouse_records; ++i) {
        if (!module_.holds_data(table + i, sizeof *table)) return false;
        records.push_back(table[i]);
        if (table[i].rect_type == MOUSE_RECT_EOL) break;
    }
    if (records.empty() || records.back().rect_type != MOUSE_RECT_EOL) return false;
    for (size_t i = 0; i < records.size(); ++i) {
        watch("mouse-area record " + std::to_string(i) + " of " + detail::gauge_label(gauge_), table + i,
              Fields{}.word("rect_type").box("box").word("cursor").word("help_id").word("mouse_flags")
                  .word("event_id").word("mouse_function").word("data"));
    }
    mouse_records_ = std::move(records);
    return true;
}

void RecordWatch::take_host_fields() {
    for (Word& w : words_) {
        if (w.rule == Rule::host_installed) w.baseline = *w.address;
    }
}

void RecordWatch::compare(std::vector<std::string>& changes) {
    for (Word& w : words_) {
        const uint32_t now = *w.address;
        uint32_t changed = now ^ w.baseline;
        if (w.rule == Rule::host_live) continue;
        if (w.rule == Rule::hidden_bit_free) changed &= ~uint32_t{IMAGE_HIDDEN};
        if (changed == 0) continue;
        const char* whose = w.rule == Rule::host_installed ? " (host-owned: only the host writes it)" : "";
        changes.push_back(labels_[w.record] + ": " + w.field + whose + " changed from " + hex(w.baseline) + " to " +
                          hex(now));
        w.baseline = now;
    }
}

} // namespace bench::stress
