// Watches the records a module shares with the host for writes the module may
// not make. The words are taken before the run (the mouse-area table of a
// version-610 gauge when the module first hands it to mouse_list_install) and
// compared after every call:
//   - everything the module defines (Linkage, ImportTable after the host
//     filled it, the gauge header, element and next lists, every element
//     record, failure lists, the mouse-area table) must stay as it is;
//   - host-owned fields the host sets at install and clears at kill
//     (previous position and element, image reference, text buffer, a
//     variable's reference and type) must keep the host's values meanwhile;
//   - host-owned fields the host rewrites as it runs (variable values,
//     offsets) are not watched;
//   - the IMAGE_HIDDEN bit of the elements that GaugeRules names is the
//     module's to flip; the rest of their image flags is watched.
// Who owns which word comes from the record layouts of bench/records. Each
// change is reported once: its word's baseline then moves to the new value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/host/gauge_host.h"
#include "bench/records/layout.h"
#include "bench/records/model.h"
#include "bench/stress/gauge_rules.h"

namespace bench::stress {

class RecordWatch {
public:
    RecordWatch(const Module& module, const GAUGEHDR& gauge, const GaugeRules& rules);

    // Adds the gauge's mouse-area table, up to and with its end-of-list
    // record; false when it was added already or does not lie in the module.
    bool add_mouse_table(const MOUSERECT* table);
    bool has_mouse_table() const { return mouse_table_.has_value(); }
    // The table's records, as the run began; none before the table is added.
    const std::vector<MOUSERECT>& mouse_records() const {
        static const std::vector<MOUSERECT> none;
        return mouse_table_ ? mouse_table_->records : none;
    }
    // The table as walked when it was added; only while has_mouse_table().
    const records::MouseTable& mouse_table() const { return *mouse_table_; }

    // Takes the host's install-time fields as they are now: after an install
    // (the host's values) and after a kill (zero again).
    void take_host_fields();

    // One sentence per word changed since its baseline.
    void compare(std::vector<std::string>& changes);
    // Records watched, one check each per compare.
    size_t record_count() const { return labels_.size(); }

private:
    enum class Rule : uint8_t { module_fixed, host_installed, hidden_bit_free };
    // Compared after every call: kept small, the field's name and the
    // baseline apart.
    struct Word {
        const uint32_t* address;
        uint32_t watched_bits; // all, or all but IMAGE_HIDDEN
        Rule rule;
        uint32_t record; // index into labels_
    };
    // Words at consecutive addresses, every bit watched, compared with their
    // baselines in one pass; a run that differs is gone through word by word.
    struct Run {
        const uint32_t* address;
        uint32_t first; // index into words_
        uint32_t count;
        bool whole;     // every bit of every word watched
    };

    void make_runs();
    void compare_word(size_t i, std::vector<std::string>& changes);

    void add_word(const uint32_t* word, Rule rule, uint32_t record, std::string field);
    // A watched record (or table of records) by its label; returns its index.
    uint32_t add_record(const std::string& label);
    // Watches the words at `address` laid out as `layout` for `record`;
    // `prefix` goes before each word's name (an entry of a table).
    void watch(uint32_t record, uint32_t address, records::Layout layout, const std::string& prefix = {},
               const char* hidden_bit_field = nullptr);
    void watch_table(const std::string& label, uint32_t address, records::Layout layout, size_t count, const char* entry);
    void watch_pointer_list(const std::string& label, uint32_t address, size_t entries);
    void watch_elements(const GaugeRules& rules);

    const Module& module_;
    const GAUGEHDR& gauge_;
    std::vector<std::string> labels_;
    std::vector<Word> words_;
    std::vector<uint32_t> baselines_; // each word's baseline, as words_
    std::vector<std::string> fields_; // each word's field name, as words_
    std::vector<Run> runs_;           // of words_, made again when a word is added
    std::optional<records::MouseTable> mouse_table_;
};

} // namespace bench::stress
