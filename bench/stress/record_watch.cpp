#include "bench/stress/record_watch.h"

#include <algorithm>
#include <set>

#include "bench/records/labels.h"
#include "bench/records/walk.h"
#include "bench/tool/text.h"

namespace bench::stress {
namespace {

const uint32_t* word_at(uint32_t address) { return reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(address)); }

// Whether `count` words at `a` and `b` are equal: one pass without branches,
// which the compiler vectorises (SSE2, as the modules are built for), rather
// than a call into Wine's C library for each run.
[[gnu::target("sse2")]] bool same_words(const uint32_t* a, const uint32_t* b, size_t count) {
    uint32_t differ = 0;
    for (size_t i = 0; i < count; ++i) differ |= a[i] ^ b[i];
    return differ == 0;
}

} // namespace

RecordWatch::RecordWatch(const Module& module, const GAUGEHDR& gauge, const GaugeRules& rules)
    : module_(module), gauge_(gauge) {
    // Module::load judged every record below: lists end within their bounds.
    const records::Model model = records::walk_module(module.memory(), module.path(), {.find_610_mouse_tables = false});
    watch(add_record("`Linkage`"), *model.linkage, records::linkage_layout());
    watch_pointer_list("the gauge-header list of `Linkage`", model.gauge_list->address, model.gauge_list->entries.size());
    watch_table("`ImportTable`", *model.import_table, records::import_entry_layout(), model.imports.size(), "entry");

    const std::string gauge_label = records::gauge_label(gauge.gauge_name);
    watch(add_record("the header of " + gauge_label), records::address_of(&gauge),
          records::gauge_header_layout(gauge.gauge_header_version));
    watch_elements(rules);
    if (gauge.gauge_header_version == GAUGE_HEADER_VERSION_700) add_mouse_table(gauge.mouse_rect);
}

void RecordWatch::add_word(const uint32_t* word, Rule rule, uint32_t record, std::string field) {
    const uint32_t watched_bits = rule == Rule::hidden_bit_free ? ~uint32_t{IMAGE_HIDDEN} : ~uint32_t{0};
    words_.push_back({word, watched_bits, rule, record});
    baselines_.push_back(*word);
    fields_.push_back(std::move(field));
    runs_.clear();
}

uint32_t RecordWatch::add_record(const std::string& label) {
    labels_.push_back(label);
    return static_cast<uint32_t>(labels_.size() - 1);
}

void RecordWatch::watch(uint32_t record, uint32_t address, records::Layout layout, const std::string& prefix,
                        const char* hidden_bit_field) {
    for (const records::Field& field : layout) {
        if (field.owner == records::Owner::host_live) continue; // the host rewrites it as it runs
        Rule rule = field.owner == records::Owner::host_install ? Rule::host_installed : Rule::module_fixed;
        if (hidden_bit_field != nullptr && std::string_view(field.name) == hidden_bit_field) rule = Rule::hidden_bit_free;
        for (uint32_t i = 0; i < field.words; ++i) {
            const uint32_t* word = word_at(address + field.offset()) + i;
            add_word(word, rule, record, prefix + records::word_name(field, i));
        }
    }
}

void RecordWatch::watch_table(const std::string& label, uint32_t address, records::Layout layout, size_t count,
                              const char* entry) {
    const uint32_t bytes = records::layout_words(layout) * 4;
    const uint32_t record = add_record(label);
    for (size_t i = 0; i < count; ++i) {
        watch(record, address + static_cast<uint32_t>(i) * bytes, layout, std::string(entry) + " " + std::to_string(i) + " ");
    }
}

// A NULL-terminated pointer list: its entries and the terminator.
void RecordWatch::watch_pointer_list(const std::string& label, uint32_t address, size_t entries) {
    const uint32_t record = add_record(label);
    for (size_t i = 0; i <= entries; ++i) {
        const uint32_t* word = word_at(address) + i;
        add_word(word, Rule::module_fixed, record, records::entry_label(i));
    }
}

void RecordWatch::watch_elements(const GaugeRules& rules) {
    const records::Gauge walked = records::walk_gauge(module_.memory(), records::address_of(&gauge_));
    watch_pointer_list("the element list of " + records::gauge_label(gauge_.gauge_name), walked.element_list->address,
                       walked.element_list->entries.size());
    std::set<uint32_t> failure_lists;
    for (size_t i = 0; i < walked.root_tree_size(); ++i) {
        const records::Element& element = walked.elements[i];
        const std::string label = records::of_gauge(element.label, gauge_.gauge_name);
        const bool hidden_bit_free = std::find(rules.hidden_bit_resources.begin(), rules.hidden_bit_resources.end(),
                                               element.header.resource_id) != rules.hidden_bit_resources.end();
        watch(add_record(label), element.address, records::element_layout(element.type(), gauge_.gauge_header_version), {},
              hidden_bit_free ? "image_flags" : nullptr);
        if (element.next_list) {
            watch_pointer_list("the next list of " + label, element.next_list->address, element.next_list->entries.size());
        }
        const uint32_t failures = records::address_of(element.header.failure_records);
        const records::FailureList* list = walked.failure_list_at(failures);
        if (list != nullptr && failure_lists.insert(failures).second) {
            watch_table("the failure list of " + label, failures, records::failure_record_layout(), list->records.size(),
                        "record");
        }
    }
}

bool RecordWatch::add_mouse_table(const MOUSERECT* table) {
    if (table == nullptr || mouse_table_) return false;
    const std::optional<records::MouseTable> walked =
        records::walk_mouse_table(module_.memory(), records::address_of(table), records::gauge_label(gauge_.gauge_name));
    if (!walked || !walked->ended()) return false;
    for (size_t i = 0; i < walked->records.size(); ++i) {
        const std::string label = records::of_gauge(records::mouse_record_label(i, walked->records[i].rect_type), gauge_.gauge_name);
        watch(add_record(label), records::address_of(table + i), records::mouse_rect_layout());
    }
    mouse_table_ = walked;
    return true;
}

void RecordWatch::take_host_fields() {
    for (size_t i = 0; i < words_.size(); ++i) {
        if (words_[i].rule == Rule::host_installed) baselines_[i] = *words_[i].address;
    }
}

void RecordWatch::make_runs() {
    runs_.clear();
    for (uint32_t i = 0; i < words_.size(); ++i) {
        const Word& w = words_[i];
        const bool whole = w.watched_bits == ~uint32_t{0};
        if (!runs_.empty()) {
            Run& last = runs_.back();
            if (last.whole && whole && last.address + last.count == w.address) {
                ++last.count;
                continue;
            }
        }
        runs_.push_back({w.address, i, 1, whole});
    }
}

void RecordWatch::compare_word(size_t i, std::vector<std::string>& changes) {
    const Word& w = words_[i];
    const uint32_t now = *w.address;
    uint32_t& baseline = baselines_[i];
    if (((now ^ baseline) & w.watched_bits) == 0) return;
    const char* whose = w.rule == Rule::host_installed ? " (host-owned: only the host writes it)" : "";
    changes.push_back(labels_[w.record] + ": " + fields_[i] + whose + " changed from " + tool::hex(baseline, 8) +
                      " to " + tool::hex(now, 8));
    baseline = now;
}

void RecordWatch::compare(std::vector<std::string>& changes) {
    if (runs_.empty() && !words_.empty()) make_runs();
    for (const Run& run : runs_) {
        if (run.whole && same_words(run.address, &baselines_[run.first], run.count)) continue;
        for (uint32_t i = run.first; i < run.first + run.count; ++i) compare_word(i, changes);
    }
}

} // namespace bench::stress
