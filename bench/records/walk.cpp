#include "bench/records/walk.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>

#include "bench/records/bounds.h"
#include "bench/records/labels.h"
#include "bench/records/layout.h"

namespace bench::records {
namespace {

constexpr uint32_t word_bytes = 4;
// The instruction that ends a standard install routine: `ret 4`.
constexpr std::array<uint8_t, 3> return_4 = {0xC2, 0x04, 0x00};

std::string count_text(uint32_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

bool printable_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// Address ranges that hold records the walk has identified; used to tell a
// mouse table's address from the other addresses an install routine names.
class KnownRecords {
public:
    void add(uint32_t address, uint64_t bytes) { ranges_.push_back({address, uint64_t{address} + bytes}); }
    bool holds(uint32_t address) const {
        return std::any_of(ranges_.begin(), ranges_.end(),
                           [&](const auto& r) { return address >= r.first && address < r.second; });
    }

private:
    std::vector<std::pair<uint32_t, uint64_t>> ranges_;
};

class Walker {
public:
    Walker(const ImageView& memory, Model& model) : memory_(memory), model_(model) {}

    void run(const WalkOptions& options) {
        find_exports();
        walk_linkage();
        walk_import_table();
        if (model_.gauge_list) {
            const auto& entries = model_.gauge_list->entries;
            for (size_t i = 0; i < entries.size(); ++i) {
                model_.gauges.push_back(walk_gauge(i,
                                                   model_.gauge_list->address + static_cast<uint32_t>(i) * word_bytes,
                                                   entries[i]));
            }
        }
        // Mouse tables of version-610 gauges are found by exclusion from the
        // records above, so they come last.
        if (options.find_610_mouse_tables) {
            const KnownRecords known = known_records();
            for (Gauge& gauge : model_.gauges) {
                if (gauge.readable && gauge.version() == GAUGE_HEADER_VERSION_610) find_610_mouse_table(gauge, known);
            }
        }
        finish();
    }

    void finish() {
        if (dropped_bad_pointers_ > 0) {
            model_.bad_pointers.push_back({PointerFault::further, "the records",
                                           std::to_string(dropped_bad_pointers_) + " further pointers cannot be followed either"});
            dropped_bad_pointers_ = 0;
        }
    }

    // `field` is the address of the word naming the header (0: none).
    Gauge walk_gauge(size_t index, uint32_t field, uint32_t address) {
        Gauge gauge{.index = index, .where = unnamed_gauge_label(index), .address = address};
        const std::string listed_at = "Linkage > gauge_headers[" + std::to_string(index) + "]";
        const uint32_t words_610 = layout_words(gauge_header_layout(GAUGE_HEADER_VERSION_610));
        gauge.readable = follow(listed_at, field, address, words_610 * word_bytes, "gauge header");
        if (!gauge.readable) return gauge;
        gauge.words = memory_.read_words(address, words_610);
        std::memcpy(&gauge.header, gauge.words.data(), sizeof(GAUGEHDR));
        gauge.complete = true;
        if (gauge.version() == GAUGE_HEADER_VERSION_700) {
            const uint32_t words_700 = layout_words(gauge_header_layout(GAUGE_HEADER_VERSION_700));
            gauge.complete = follow(listed_at, field, address, words_700 * word_bytes, "version-700 gauge header");
            if (gauge.complete) gauge.words = memory_.read_words(address, words_700);
        }
        read_name(gauge);
        note_code_fields(gauge.where, address, gauge_header_layout(GAUGE_HEADER_VERSION_610), gauge.words);
        walk_elements(gauge);
        if (gauge.version() == GAUGE_HEADER_VERSION_700) {
            find_700_mouse_table(gauge);
        } else if (gauge.version() != GAUGE_HEADER_VERSION_610) {
            gauge.mouse_missing = "its header version is unknown, so where its mouse-area table is named is unknown";
        }
        return gauge;
    }

    std::optional<MouseTable> walk_mouse_table(const std::string& gauge_where, const std::string& where, uint32_t field,
                                               uint32_t address, const std::string& named_by) {
        if (!follow(where, field, address, sizeof(MOUSERECT), "mouse-area record")) return std::nullopt;
        MouseTable table{.where = gauge_where + " > mouse table", .address = address, .named_by = named_by};
        std::vector<size_t> open; // the parents not yet closed
        bool outermost_closed = false;
        for (uint32_t i = 0; i < max_mouse_records; ++i) {
            const uint32_t at = address + i * static_cast<uint32_t>(sizeof(MOUSERECT));
            const auto record = memory_.read<MOUSERECT>(at);
            if (!record) {
                table.end = ListEnd::past_section;
                table.problem = "runs past the end of its section after " + count_text(i, "record", "records") +
                                " without an end-of-list record";
                break;
            }
            table.records.push_back(*record);
            table.parents.push_back(open.empty() ? -1 : static_cast<int>(open.back()));
            note_code_fields(gauge_where + " > " + mouse_record_label(i, record->rect_type), at, mouse_rect_layout(),
                             memory_.read_words(at, sizeof(MOUSERECT) / word_bytes));
            switch (record->rect_type) {
            case MOUSE_RECT_PARENT:
                if (outermost_closed) table.brackets.push_back({BracketFault::parent_after_outermost, i, {}});
                open.push_back(i);
                break;
            case MOUSE_RECT_CHILD:
                if (open.empty()) table.brackets.push_back({BracketFault::child_outside_parent, i, {}});
                break;
            case MOUSE_RECT_END_PARENT:
                if (open.empty()) {
                    table.brackets.push_back({BracketFault::close_without_open, i, {}});
                    break;
                }
                open.pop_back();
                if (open.empty()) outermost_closed = true;
                break;
            case MOUSE_RECT_EOL:
                if (!open.empty()) table.brackets.push_back({BracketFault::open_at_end, i, open});
                return table;
            default: break;
            }
        }
        if (table.end == ListEnd::terminated) {
            table.end = ListEnd::bound;
            table.problem = "has no end-of-list record within its first " + std::to_string(max_mouse_records) + " records";
        }
        unreached(table.where, table.problem);
        return table;
    }

private:
    // True when `bytes` bytes at `address` can be read. A non-NULL pointer
    // that cannot be followed is written down; NULL is left to the checks.
    // `field` is the address of the word holding the pointer (0: an export).
    bool follow(const std::string& where, uint32_t field, uint32_t address, uint32_t bytes, const std::string& record) {
        if (address == 0) return false;
        if (memory_.readable(address, bytes)) return true;
        std::string what = "points to " + memory_.describe(address, field);
        PointerFault kind = PointerFault::past_section;
        if (!memory_.inside_image(address)) {
            kind = PointerFault::outside_image;
            what += ", so the host would read memory that is not the module's";
        } else if (!memory_.readable(address, 1)) {
            kind = PointerFault::unmapped;
            what += ", where the module maps nothing";
        } else {
            what += ", but the " + record + " there (" + std::to_string(bytes) + " bytes) runs past the end of its section";
        }
        add_bad_pointer({kind, where, what});
        unreached(where, what);
        return false;
    }

    void add_bad_pointer(Problem problem) {
        if (model_.bad_pointers.size() < max_problems) {
            model_.bad_pointers.push_back(std::move(problem));
        } else {
            ++dropped_bad_pointers_;
        }
    }

    // Every function field of `layout` in the record at `address` must point
    // into code, or be NULL.
    void note_code_fields(const std::string& where, uint32_t address, Layout layout, const std::vector<uint32_t>& words) {
        for (const Field& field : layout) {
            if (field.shape != Shape::function || field.first_word > words.size()) continue;
            const uint32_t pointer = words[field.first_word - 1];
            if (pointer == 0 || memory_.executable(pointer)) continue;
            const uint32_t at = address + field.offset();
            add_bad_pointer({PointerFault::not_code, where + " > " + field.name,
                             "points to " + memory_.describe(pointer, at) + ", which is not code of the module"});
        }
    }

    void unreached(const std::string& where, const std::string& what) {
        if (model_.unreached.size() < max_problems) model_.unreached.push_back(where + " " + what);
    }

    // Once per gauge and bound: past it, every further entry is past it too.
    void limit(Gauge& gauge, TreeBound bound, const std::string& where, const std::string& what) {
        const bool seen = std::any_of(gauge.tree_limits.begin(), gauge.tree_limits.end(),
                                      [&](const TreeLimit& l) { return l.bound == bound; });
        if (seen) return;
        gauge.tree_limits.push_back({bound, where, what});
        unreached(where, what);
    }

    void note_revisit(Gauge& gauge, const std::string& list, size_t entry, size_t element) {
        const auto key = std::make_pair(list, element);
        if (auto it = revisit_index_.find(key); it != revisit_index_.end()) {
            ++gauge.revisits[it->second].further;
            return;
        }
        if (gauge.revisits.size() >= max_problems) return;
        revisit_index_[key] = gauge.revisits.size();
        gauge.revisits.push_back({list, entry, element, 0});
    }

    // Reads a NULL-terminated pointer list; stops at the terminator, the
    // bound or the end of the mapping.
    PointerList walk_pointer_list(const std::string& where, uint32_t address, uint32_t bound) {
        PointerList list{.where = where, .address = address};
        for (uint32_t i = 0; i < bound; ++i) {
            const auto entry = memory_.read<uint32_t>(address + i * word_bytes);
            if (!entry) {
                list.end = ListEnd::past_section;
                list.problem = "runs past the end of its section after " + count_text(i, "entry", "entries") +
                               " without a NULL terminator";
                unreached(where, list.problem);
                return list;
            }
            if (*entry == 0) return list;
            list.entries.push_back(*entry);
        }
        list.end = ListEnd::bound;
        list.problem = "has no NULL terminator within its first " + std::to_string(bound) + " entries";
        unreached(where, list.problem);
        return list;
    }

    void find_exports() {
        for (const pe::Export& e : memory_.pe().exports) {
            if (e.forwarded || e.name.empty()) continue;
            if (e.name == "Linkage") model_.linkage = memory_.base() + e.rva;
            if (e.name == "ImportTable") model_.import_table = memory_.base() + e.rva;
        }
        if (!model_.linkage) model_.unreached.push_back("the module exports no `Linkage` record");
        if (!model_.import_table) model_.unreached.push_back("the module exports no `ImportTable`");
    }

    void walk_linkage() {
        if (!model_.linkage) return;
        const uint32_t at = *model_.linkage;
        if (!follow("Linkage", 0, at, linkage_fixed_words * word_bytes, "module record")) return;
        model_.linkage_words = memory_.read_words(at, linkage_fixed_words);
        note_code_fields("Linkage", at, linkage_layout(), model_.linkage_words);
        model_.gauge_list = walk_pointer_list("Linkage > gauge_headers", at + offsetof(GAUGESLINKAGE, gauge_headers),
                                              max_gauges);
    }

    void walk_import_table() {
        if (!model_.import_table) return;
        const uint32_t at = *model_.import_table;
        if (!follow("ImportTable", 0, at, sizeof(IMPORT_ENTRY), "import-table entry")) {
            model_.imports_end = ListEnd::past_section;
            model_.imports_problem = "cannot be read";
            return;
        }
        for (uint32_t i = 0; i < max_import_entries; ++i) {
            const auto entry = memory_.read<IMPORT_ENTRY>(at + i * static_cast<uint32_t>(sizeof(IMPORT_ENTRY)));
            if (!entry) {
                model_.imports_end = ListEnd::past_section;
                model_.imports_problem = "runs past the end of its section after " + count_text(i, "entry", "entries") +
                                         " without an end entry";
                return;
            }
            model_.imports.push_back({entry->id, address_of(entry->table)});
            if (entry->id == IMPORT_ID_END) return;
        }
        model_.imports_end = ListEnd::bound;
        model_.imports_problem = "has no end entry within its first " + std::to_string(max_import_entries) + " entries";
    }

    void read_name(Gauge& gauge) {
        const uint32_t at = address_of(gauge.header.gauge_name);
        if (!follow(gauge.where + " > gauge_name", gauge.address + offsetof(GAUGEHDR, gauge_name), at, 1, "name")) return;
        std::string name;
        for (uint32_t i = 0; i < max_name_length; ++i) {
            const auto c = memory_.read<char>(at + i);
            if (!c) break;
            if (*c == '\0') {
                gauge.name_terminated = true;
                break;
            }
            name.push_back(*c);
        }
        gauge.name = name;
        if (gauge.name_terminated && !name.empty() && printable_ascii(name)) gauge.where = gauge_label(name);
    }

    void walk_elements(Gauge& gauge) {
        const uint32_t at = address_of(gauge.header.elements_list);
        const std::string where = gauge.where + " > elements_list";
        if (!follow(where, gauge.address + offsetof(GAUGEHDR, elements_list), at, word_bytes, "element list")) {
            if (at == 0) unreached(where, "is NULL");
            return;
        }
        gauge.element_list = walk_pointer_list(where, at, max_list_entries);
        revisit_index_.clear();
        std::map<uint32_t, size_t> seen;
        const std::vector<uint32_t> entries = gauge.element_list->entries;
        for (size_t i = 0; i < entries.size(); ++i) {
            visit_element(gauge, seen, {where, -1, i, at + static_cast<uint32_t>(i) * word_bytes},
                          entries[i], 0);
        }
    }

    // A list entry: the list, its owner (-1: the header's element list), the
    // entry's index in the list and the address of its word.
    struct Entry {
        const std::string& list;
        int owner;
        size_t index;
        uint32_t field;
    };

    void visit_element(Gauge& gauge, std::map<uint32_t, size_t>& seen, const Entry& entry, uint32_t address, uint32_t depth) {
        const std::string listed_at = entry.list + " > " + entry_label(entry.index);
        if (auto it = seen.find(address); it != seen.end()) {
            note_revisit(gauge, entry.list, entry.index, it->second);
            return;
        }
        if (gauge.elements.size() >= max_elements) {
            limit(gauge, TreeBound::elements, listed_at, "lies beyond the first " + std::to_string(max_elements) + " elements of the tree");
            return;
        }
        if (depth > max_tree_depth) {
            limit(gauge, TreeBound::depth, listed_at, "nests more than " + std::to_string(max_tree_depth) + " levels deep");
            return;
        }
        if (!follow(listed_at, entry.field, address, element_header_words * word_bytes, "element header")) {
            gauge.unread_entries.push_back({entry.owner, entry.index});
            return;
        }

        Element element{.index = gauge.elements.size(), .parent = entry.owner, .address = address, .listed_at = listed_at};
        element.header = *memory_.read<ELEMENT_HEADER>(address);
        element.label = element_label(element.index, element.header.element_type, element.header.resource_id);
        element.where = gauge.where + " > " + element.label;
        const Layout layout = element_layout(element.header.element_type, gauge.version());
        const uint32_t words = layout_words(layout);
        const char* type = element_type_name(element.header.element_type);
        element.complete = follow(listed_at, entry.field, address, words * word_bytes,
                                  std::string(type != nullptr ? type : "element") + " record");
        element.words = memory_.read_words(address, element.complete ? words : element_header_words);
        if (element.complete) note_code_fields(element.where, address, layout, element.words);

        const size_t index = gauge.elements.size();
        seen[address] = index;
        gauge.elements.push_back(element);

        const uint32_t failures = address_of(element.header.failure_records);
        if (failures != 0) {
            walk_failure_list(gauge, element.where + " > failure_records",
                              address + offsetof(ELEMENT_HEADER, failure_records), failures);
        }

        const uint32_t next = address_of(element.header.next_list);
        const std::string next_where = element.where + " > next_list";
        if (!follow(next_where, address + offsetof(ELEMENT_HEADER, next_list), next, word_bytes, "next list")) return;
        gauge.elements[index].next_list = walk_pointer_list(next_where, next, max_list_entries);
        const std::vector<uint32_t> entries = gauge.elements[index].next_list->entries;
        for (size_t i = 0; i < entries.size(); ++i) {
            visit_element(gauge, seen,
                          {next_where, static_cast<int>(index), i, next + static_cast<uint32_t>(i) * word_bytes},
                          entries[i], depth + 1);
        }
    }

    void walk_failure_list(Gauge& gauge, const std::string& where, uint32_t field, uint32_t address) {
        for (FailureList& list : gauge.failure_lists) {
            if (list.address == address) {
                ++list.users;
                return;
            }
        }
        if (!follow(where, field, address, sizeof(FAILURE_RECORD), "failure record")) return;
        FailureList list{.where = where, .address = address, .users = 1};
        for (uint32_t i = 0; i < max_failure_records; ++i) {
            const auto record = memory_.read<FAILURE_RECORD>(address + i * static_cast<uint32_t>(sizeof(FAILURE_RECORD)));
            if (!record) {
                list.end = ListEnd::past_section;
                list.problem = "runs past the end of its section after " + count_text(i, "record", "records") +
                               " without an end record";
                break;
            }
            list.records.push_back(*record);
            if (record->failure_key == 0) break;
        }
        if (list.end == ListEnd::terminated && (list.records.empty() || list.records.back().failure_key != 0)) {
            list.end = ListEnd::bound;
            list.problem = "has no end record within its first " + std::to_string(max_failure_records) + " records";
        }
        if (!list.terminated()) unreached(where, list.problem);
        gauge.failure_lists.push_back(std::move(list));
    }

    KnownRecords known_records() const {
        KnownRecords known;
        if (model_.linkage) {
            const size_t listed = model_.gauge_list ? model_.gauge_list->entries.size() + 1 : 1;
            known.add(*model_.linkage, (linkage_fixed_words + listed) * word_bytes);
        }
        if (model_.import_table) known.add(*model_.import_table, std::max<size_t>(model_.imports.size(), 1) * sizeof(IMPORT_ENTRY));
        for (const Gauge& gauge : model_.gauges) {
            known.add(gauge.address, std::max<size_t>(gauge.words.size(), layout_words(gauge_header_layout(gauge.version()))) * word_bytes);
            if (gauge.element_list) known.add(gauge.element_list->address, (gauge.element_list->entries.size() + 1) * word_bytes);
            for (const Element& element : gauge.elements) {
                known.add(element.address, element.words.size() * word_bytes);
                if (element.next_list) known.add(element.next_list->address, (element.next_list->entries.size() + 1) * word_bytes);
            }
            for (const FailureList& list : gauge.failure_lists) known.add(list.address, list.records.size() * sizeof(FAILURE_RECORD));
        }
        return known;
    }

    void find_700_mouse_table(Gauge& gauge) {
        const uint32_t table = address_of(gauge.header.mouse_rect);
        if (table == 0) {
            gauge.mouse_missing = "its header names no mouse-area table (mouse_rect is NULL)";
            return;
        }
        gauge.mouse = walk_mouse_table(gauge.where, gauge.where + " > mouse_rect",
                                       gauge.address + offsetof(GAUGEHDR, mouse_rect), table, "mouse_rect");
    }

    void find_610_mouse_table(Gauge& gauge, const KnownRecords& known) {
        const auto [operand, candidate] = mouse_table_in_install_routine(gauge, known);
        if (candidate == 0) {
            gauge.mouse_missing = "its install routine hands no mouse-area table to mouse_list_install that can be found";
            return;
        }
        gauge.mouse = walk_mouse_table(gauge.where, gauge.where + " > install_routine", operand, candidate, "install_routine");
    }

    // A version-610 header has no field for the mouse table: the install
    // routine hands it to mouse_list_install. The routine's code is read, not
    // run: of the addresses its relocated operands name, up to its `ret 4`,
    // the first that is readable data and no record known already is the
    // table (the standard routine names the element list, the import table,
    // the mouse table, then the header).
    // Returns the operand's address and the table's, or zeros.
    std::pair<uint32_t, uint32_t> mouse_table_in_install_routine(const Gauge& gauge, const KnownRecords& known) const {
        const uint32_t install = address_of_function(gauge.header.install_routine);
        if (install == 0 || !memory_.executable(install)) return {0, 0};
        const std::vector<uint32_t> sites = memory_.relocated_operands(install, install + max_routine_bytes);
        auto in_operand = [&](uint32_t at) {
            return std::any_of(sites.begin(), sites.end(), [&](uint32_t site) { return at >= site && at < site + word_bytes; });
        };
        uint32_t end = install;
        while (end - install < max_routine_bytes && memory_.executable(end)) {
            const auto bytes = memory_.read<std::array<uint8_t, 3>>(end);
            if (!bytes) break;
            if (*bytes == return_4 && !in_operand(end)) break;
            ++end;
        }
        std::vector<uint32_t> operands;
        if (memory_.has_relocations()) {
            for (uint32_t site : sites) {
                if (site < end) operands.push_back(site);
            }
        } else {
            for (uint32_t at = install; at + word_bytes <= end; ++at) operands.push_back(at);
        }
        for (uint32_t at : operands) {
            const auto value = memory_.read<uint32_t>(at);
            if (!value || known.holds(*value) || memory_.executable(*value)) continue;
            if (memory_.readable(*value, sizeof(MOUSERECT))) return {at, *value};
        }
        return {0, 0};
    }

    const ImageView& memory_;
    Model& model_;
    size_t dropped_bad_pointers_ = 0;
    // (list, element) to its entry in the current gauge's revisits.
    std::map<std::pair<std::string, size_t>, size_t> revisit_index_;
};

} // namespace

std::vector<MOUSE_BOX> MouseTable::gauge_boxes(PIXPOINT extent) const {
    auto clamp32 = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    std::vector<MOUSE_BOX> boxes(records.size(), MOUSE_BOX{0, 0, 0, 0});
    for (size_t i = 0; i < records.size() && i < parents.size(); ++i) {
        const MOUSE_BOX& b = records[i].box;
        const int parent = parents[i];
        if (records[i].rect_type != MOUSE_RECT_PARENT && records[i].rect_type != MOUSE_RECT_CHILD) continue;
        if (parent >= 0) {
            const MOUSE_BOX& p = boxes[parent];
            boxes[i] = {clamp32(int64_t{p.x} + b.x), clamp32(int64_t{p.y} + b.y), b.width, b.height};
        } else if (b.x == 0 && b.y == 0 && b.width == 0 && b.height == 0) {
            boxes[i] = {0, 0, extent.x, extent.y};
        } else {
            boxes[i] = b;
        }
    }
    return boxes;
}

const FailureList* Gauge::failure_list_at(uint32_t at) const {
    for (const FailureList& list : failure_lists) {
        if (list.address == at) return &list;
    }
    return nullptr;
}

size_t Gauge::root_tree_size() const {
    for (size_t i = 1; i < elements.size(); ++i) {
        if (elements[i].parent < 0) return i;
    }
    return elements.size();
}

std::optional<std::string> not_a_gauge_module(const Model& model, const std::string& path) {
    if (model.linkage) return std::nullopt;
    return path + " exports no `Linkage` record, so it is no gauge module.";
}

Model walk_module(const ImageView& memory, const std::string& path, WalkOptions options) {
    Model model{.path = path, .memory = &memory};
    Walker(memory, model).run(options);
    return model;
}

Gauge walk_gauge(const ImageView& memory, uint32_t header) {
    Model scratch;
    Walker walker(memory, scratch);
    return walker.walk_gauge(0, 0, header);
}

std::optional<MouseTable> walk_mouse_table(const ImageView& memory, uint32_t table, const std::string& gauge_where) {
    Model scratch;
    Walker walker(memory, scratch);
    return walker.walk_mouse_table(gauge_where, gauge_where + " > mouse table", 0, table, "mouse_list_install");
}

} // namespace bench::records
