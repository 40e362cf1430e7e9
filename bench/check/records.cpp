#include "bench/check/records.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string_view>

namespace bench::check {
namespace {

constexpr uint32_t word_bytes = 4;
constexpr uint32_t element_header_words = 15;
constexpr uint32_t header_610_words = 22;
constexpr uint32_t header_700_words = 30;
constexpr uint32_t linkage_fixed_words = 6; // module_id to module_version

std::string count_text(uint32_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

bool printable_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

std::string element_label(const ELEMENT_HEADER& header) {
    const char* type = element_type_name(header.element_type);
    std::string label = type != nullptr ? type : "type " + std::to_string(header.element_type);
    if (header.element_type != ELEMENT_TYPE_STRING || header.resource_id != -1) {
        label += ", resource " + std::to_string(header.resource_id);
    }
    return label;
}

std::string mouse_record_label(uint32_t index, uint32_t type) {
    const char* name = mouse_type_name(type);
    return "record #" + std::to_string(index + 1) + " (" + (name != nullptr ? name : "type " + std::to_string(type)) + ")";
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
    Walker(const ModuleImage& image, Model& model) : image_(image), model_(model) {}

    void run() {
        find_exports();
        walk_linkage();
        walk_import_table();
        if (model_.gauge_list) {
            const auto& entries = model_.gauge_list->entries;
            for (size_t i = 0; i < entries.size(); ++i) {
                walk_gauge(static_cast<int>(i) + 1, model_.gauge_list->address + static_cast<uint32_t>(i) * word_bytes, entries[i]);
            }
        }
        // Mouse tables of version-610 gauges are found by exclusion from the
        // records above, so they come last.
        const KnownRecords known = known_records();
        for (Gauge& gauge : model_.gauges) {
            if (gauge.readable) find_mouse_table(gauge, known);
        }
        if (dropped_bad_pointers_ > 0) {
            model_.bad_pointers.push_back({"the records", std::to_string(dropped_bad_pointers_) +
                                                              " further pointers cannot be followed either"});
        }
    }

private:
    // True when `bytes` bytes at `address` can be read. A non-NULL pointer
    // that cannot be followed is written down; NULL is left to the checks.
    // `field` is the address of the word holding the pointer (0: an export).
    bool follow(const std::string& where, uint32_t field, uint32_t address, uint32_t bytes, const std::string& record) {
        if (address == 0) return false;
        if (image_.readable(address, bytes)) return true;
        std::string what = "points to " + image_.describe(address, field);
        if (!image_.inside_image(address)) {
            what += ", so the host would read memory that is not the module's";
        } else if (!image_.readable(address, 1)) {
            what += ", where the module maps nothing";
        } else {
            what += ", but the " + record + " there (" + std::to_string(bytes) + " bytes) runs past the end of its section";
        }
        add_bad_pointer({where, what});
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

    void note_code(const std::string& where, uint32_t field, uint32_t address) {
        if (address == 0 || image_.executable(address)) return;
        add_bad_pointer({where, "points to " + image_.describe(address, field) + ", which is not code of the module"});
    }

    void unreached(const std::string& where, const std::string& what) {
        if (model_.unreached.size() < max_problems) model_.unreached.push_back(where + " " + what);
    }

    // Once per gauge and bound: past it, every further entry is past it too.
    void limit(Gauge& gauge, const std::string& where, const std::string& what) {
        const bool seen = std::any_of(gauge.tree_limits.begin(), gauge.tree_limits.end(), [&](const Problem& p) {
            return p.what == what;
        });
        if (seen) return;
        gauge.tree_limits.push_back({where, what});
        unreached(where, what);
    }

    void note_revisit(Gauge& gauge, const std::string& list, int entry, size_t element) {
        const auto key = std::make_pair(list, element);
        if (auto it = revisit_index_.find(key); it != revisit_index_.end()) {
            ++gauge.revisits[it->second].further;
            return;
        }
        if (gauge.revisits.size() >= max_problems) return;
        revisit_index_[key] = gauge.revisits.size();
        gauge.revisits.push_back({list, entry, element, 0});
    }

    // Reads a NULL-terminated pointer list whose first word is known readable
    // or not; stops at the terminator, the bound or the end of the mapping.
    PointerList walk_pointer_list(const std::string& where, uint32_t address, uint32_t bound) {
        PointerList list{.where = where, .address = address};
        for (uint32_t i = 0; i < bound; ++i) {
            const auto entry = image_.read<uint32_t>(address + i * word_bytes);
            if (!entry) {
                list.problem = "runs past the end of its section after " + count_text(i, "entry", "entries") +
                               " without a NULL terminator";
                unreached(where, list.problem);
                return list;
            }
            if (*entry == 0) {
                list.terminated = true;
                return list;
            }
            list.entries.push_back(*entry);
        }
        list.problem = "has no NULL terminator within its first " + std::to_string(bound) + " entries";
        unreached(where, list.problem);
        return list;
    }

    void find_exports() {
        for (const pe::Export& e : image_.pe().exports) {
            if (e.forwarded || e.name.empty()) continue;
            if (e.name == "Linkage") model_.linkage = image_.base() + e.rva;
            if (e.name == "ImportTable") model_.import_table = image_.base() + e.rva;
        }
        if (!model_.linkage) model_.unreached.push_back("the module exports no `Linkage` record");
        if (!model_.import_table) model_.unreached.push_back("the module exports no `ImportTable`");
    }

    void walk_linkage() {
        if (!model_.linkage) return;
        const uint32_t at = *model_.linkage;
        if (!follow("Linkage", 0, at, linkage_fixed_words * word_bytes, "module record")) return;
        model_.linkage_words = image_.read_words(at, linkage_fixed_words);
        note_code("Linkage > module_init", at + 4, model_.linkage_words[1]);
        note_code("Linkage > module_deinit", at + 8, model_.linkage_words[2]);
        model_.gauge_list = walk_pointer_list("Linkage > gauge_headers", at + linkage_fixed_words * word_bytes, max_gauges);
    }

    void walk_import_table() {
        if (!model_.import_table) return;
        const uint32_t at = *model_.import_table;
        if (!follow("ImportTable", 0, at, sizeof(IMPORT_ENTRY), "import-table entry")) {
            model_.imports_problem = "cannot be read";
            return;
        }
        for (uint32_t i = 0; i < max_import_entries; ++i) {
            const auto entry = image_.read<IMPORT_ENTRY>(at + i * sizeof(IMPORT_ENTRY));
            if (!entry) {
                model_.imports_problem = "runs past the end of its section after " + count_text(i, "entry", "entries") +
                                         " without an end entry";
                return;
            }
            const auto table = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(entry->table));
            model_.imports.push_back({entry->id, table});
            if (entry->id == IMPORT_ID_END) {
                model_.imports_terminated = true;
                return;
            }
        }
        model_.imports_problem = "has no end entry within its first " + std::to_string(max_import_entries) + " entries";
    }

    void walk_gauge(int number, uint32_t field, uint32_t address) {
        Gauge gauge{.number = number, .where = "gauge #" + std::to_string(number), .address = address};
        const std::string listed_at = "Linkage > gauge_headers[" + std::to_string(number - 1) + "]";
        gauge.readable = follow(listed_at, field, address, header_610_words * word_bytes, "gauge header");
        if (!gauge.readable) {
            model_.gauges.push_back(std::move(gauge));
            return;
        }
        gauge.words = image_.read_words(address, header_610_words);
        std::memcpy(&gauge.header, gauge.words.data(), sizeof(GAUGEHDR));
        if (gauge.version() == GAUGE_HEADER_VERSION_700 &&
            follow(listed_at, field, address, header_700_words * word_bytes, "version-700 gauge header")) {
            gauge.words = image_.read_words(address, header_700_words);
        }
        read_name(gauge);
        note_routines(gauge);
        walk_elements(gauge);
        model_.gauges.push_back(std::move(gauge));
    }

    void read_name(Gauge& gauge) {
        const auto at = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(gauge.header.gauge_name));
        if (!follow(gauge.where + " > gauge_name", gauge.address + 4, at, 1, "name")) return;
        std::string name;
        for (uint32_t i = 0; i < max_name_length; ++i) {
            const auto c = image_.read<char>(at + i);
            if (!c) break;
            if (*c == '\0') {
                gauge.name_terminated = true;
                break;
            }
            name.push_back(*c);
        }
        gauge.name = name;
        if (gauge.name_terminated && !name.empty() && printable_ascii(name)) gauge.where = "gauge \"" + name + "\"";
    }

    void note_routines(const Gauge& gauge) {
        const GAUGEHDR& h = gauge.header;
        struct Routine {
            const char* field;
            uint32_t word;
            const void* pointer;
        };
        const Routine routines[] = {
            {"query_routine", 4, reinterpret_cast<const void*>(h.query_routine)},
            {"install_routine", 5, reinterpret_cast<const void*>(h.install_routine)},
            {"initialize_routine", 6, reinterpret_cast<const void*>(h.initialize_routine)},
            {"update_routine", 7, reinterpret_cast<const void*>(h.update_routine)},
            {"generate_routine", 8, reinterpret_cast<const void*>(h.generate_routine)},
            {"draw_routine", 9, reinterpret_cast<const void*>(h.draw_routine)},
            {"kill_routine", 10, reinterpret_cast<const void*>(h.kill_routine)},
            {"gauge_callback", 22, reinterpret_cast<const void*>(h.gauge_callback)},
        };
        for (const Routine& r : routines) {
            note_code(gauge.where + " > " + r.field, gauge.address + (r.word - 1) * word_bytes,
                      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(r.pointer)));
        }
    }

    void walk_elements(Gauge& gauge) {
        const auto at = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(gauge.header.elements_list));
        const std::string where = gauge.where + " > elements_list";
        if (!follow(where, gauge.address + 8, at, word_bytes, "element list")) {
            if (at == 0) unreached(where, "is NULL");
            return;
        }
        gauge.element_list = walk_pointer_list(where, at, max_list_entries);
        revisit_index_.clear();
        std::map<uint32_t, size_t> seen;
        const std::vector<uint32_t> entries = gauge.element_list->entries;
        for (size_t i = 0; i < entries.size(); ++i) {
            visit_element(gauge, seen, where, static_cast<int>(i) + 1, at + static_cast<uint32_t>(i) * word_bytes, entries[i], 0);
        }
    }

    void visit_element(Gauge& gauge, std::map<uint32_t, size_t>& seen, const std::string& list, int entry, uint32_t field,
                       uint32_t address, int depth) {
        const std::string listed_at = list + " > entry #" + std::to_string(entry);
        if (auto it = seen.find(address); it != seen.end()) {
            note_revisit(gauge, list, entry, it->second);
            return;
        }
        if (gauge.elements.size() >= max_elements) {
            limit(gauge, listed_at, "lies beyond the first " + std::to_string(max_elements) + " elements of the tree");
            return;
        }
        if (depth > max_element_depth) {
            limit(gauge, listed_at, "nests more than " + std::to_string(max_element_depth) + " levels deep");
            return;
        }
        if (!follow(listed_at, field, address, element_header_words * word_bytes, "element header")) return;

        Element element{.number = static_cast<int>(gauge.elements.size()) + 1, .address = address, .listed_at = listed_at};
        element.header = *image_.read<ELEMENT_HEADER>(address);
        element.where = gauge.where + " > element #" + std::to_string(element.number) + " (" + element_label(element.header) + ")";
        const uint32_t words = element_words(element.header.element_type, gauge.version());
        element.complete = follow(listed_at, field, address, words * word_bytes, element_label(element.header) + " record");
        element.words = image_.read_words(address, element.complete ? words : element_header_words);
        note_callbacks(element);

        const size_t index = gauge.elements.size();
        seen[address] = index;
        gauge.elements.push_back(element);

        const auto failures = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(element.header.failure_records));
        if (failures != 0) walk_failure_list(gauge, element.where + " > failure_records", address + 44, failures);

        const auto next = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(element.header.next_list));
        const std::string next_where = element.where + " > next_list";
        if (!follow(next_where, address + 40, next, word_bytes, "next list")) return;
        gauge.elements[index].next_list = walk_pointer_list(next_where, next, max_list_entries);
        const std::vector<uint32_t> entries = gauge.elements[index].next_list->entries;
        for (size_t i = 0; i < entries.size(); ++i) {
            visit_element(gauge, seen, next_where, static_cast<int>(i) + 1, next + static_cast<uint32_t>(i) * word_bytes,
                          entries[i], depth + 1);
        }
    }

    void note_callbacks(const Element& element) {
        if (!element.complete) return;
        auto code_at = [&](uint32_t word, const char* field) {
            note_code(element.where + " > " + field, element.address + (word - 1) * word_bytes, element.words[word - 1]);
        };
        switch (element.header.element_type) {
        case ELEMENT_TYPE_ICON: code_at(23, "callback"); break;
        case ELEMENT_TYPE_SLIDER:
            code_at(23, "callback_x");
            code_at(34, "callback_y");
            break;
        case ELEMENT_TYPE_STRING: code_at(46, "callback"); break;
        default: break;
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
            const auto record = image_.read<FAILURE_RECORD>(address + i * sizeof(FAILURE_RECORD));
            if (!record) {
                list.problem = "runs past the end of its section after " + count_text(i, "record", "records") +
                               " without an end record";
                break;
            }
            list.records.push_back(*record);
            if (record->failure_key == 0) {
                list.terminated = true;
                break;
            }
        }
        if (!list.terminated && list.problem.empty()) {
            list.problem = "has no end record within its first " + std::to_string(max_failure_records) + " records";
        }
        if (!list.terminated) unreached(where, list.problem);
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
            known.add(gauge.address, std::max<size_t>(gauge.words.size(), header_610_words) * word_bytes);
            if (gauge.element_list) known.add(gauge.element_list->address, (gauge.element_list->entries.size() + 1) * word_bytes);
            for (const Element& element : gauge.elements) {
                known.add(element.address, element.words.size() * word_bytes);
                if (element.next_list) known.add(element.next_list->address, (element.next_list->entries.size() + 1) * word_bytes);
            }
            for (const FailureList& list : gauge.failure_lists) known.add(list.address, list.records.size() * sizeof(FAILURE_RECORD));
        }
        return known;
    }

    void find_mouse_table(Gauge& gauge, const KnownRecords& known) {
        const auto table = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(gauge.header.mouse_rect));
        if (gauge.version() == GAUGE_HEADER_VERSION_700) {
            if (table == 0) {
                gauge.mouse_missing = "its header names no mouse-area table (mouse_rect is NULL)";
                return;
            }
            walk_mouse_table(gauge, gauge.where + " > mouse_rect", gauge.address + 80, table, "mouse_rect");
            return;
        }
        if (gauge.version() != GAUGE_HEADER_VERSION_610) {
            gauge.mouse_missing = "its header version is unknown, so where its mouse-area table is named is unknown";
            return;
        }
        const auto [operand, candidate] = mouse_table_in_install_routine(gauge, known);
        if (candidate == 0) {
            gauge.mouse_missing = "its install routine hands no mouse-area table to mouse_list_install that can be found";
            return;
        }
        walk_mouse_table(gauge, gauge.where + " > install_routine", operand, candidate, "install_routine");
    }

    // A version-610 header has no field for the mouse table: the install
    // routine hands it to mouse_list_install. The routine's code is read, not
    // run: of the addresses its relocated operands name, up to its `ret 4`,
    // the first that is readable data and no record known already is the
    // table (the standard routine names the element list, the import table,
    // the mouse table, then the header).
    // Returns the operand's address and the table's, or zeros.
    std::pair<uint32_t, uint32_t> mouse_table_in_install_routine(const Gauge& gauge, const KnownRecords& known) const {
        const auto install = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(gauge.header.install_routine));
        if (install == 0 || !image_.executable(install)) return {0, 0};
        const std::vector<uint32_t> sites = image_.relocated_operands(install, install + max_routine_bytes);
        auto in_operand = [&](uint32_t at) {
            return std::any_of(sites.begin(), sites.end(), [&](uint32_t site) { return at >= site && at < site + 4; });
        };
        uint32_t end = install;
        while (end - install < max_routine_bytes && image_.executable(end)) {
            const auto bytes = image_.read<std::array<uint8_t, 3>>(end);
            if (!bytes) break;
            if ((*bytes)[0] == 0xC2 && (*bytes)[1] == 0x04 && (*bytes)[2] == 0x00 && !in_operand(end)) break;
            ++end;
        }
        std::vector<uint32_t> operands;
        if (image_.has_relocations()) {
            for (uint32_t site : sites) {
                if (site < end) operands.push_back(site);
            }
        } else {
            for (uint32_t at = install; at + 4 <= end; ++at) operands.push_back(at);
        }
        for (uint32_t at : operands) {
            const auto value = image_.read<uint32_t>(at);
            if (!value || known.holds(*value) || image_.executable(*value)) continue;
            if (image_.readable(*value, sizeof(MOUSERECT))) return {at, *value};
        }
        return {0, 0};
    }

    void walk_mouse_table(Gauge& gauge, const std::string& where, uint32_t field, uint32_t address, const std::string& named_by) {
        if (!follow(where, field, address, sizeof(MOUSERECT), "mouse-area record")) return;
        MouseTable table{.where = gauge.where + " > mouse table", .address = address, .named_by = named_by};
        for (uint32_t i = 0; i < max_mouse_records; ++i) {
            const auto record = image_.read<MOUSERECT>(address + i * sizeof(MOUSERECT));
            if (!record) {
                table.problem = "runs past the end of its section after " + count_text(i, "record", "records") +
                                " without an end-of-list record";
                break;
            }
            table.records.push_back(*record);
            const auto function = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record->mouse_function));
            note_code(table.where + " > " + mouse_record_label(i, record->rect_type) + " > mouse_function",
                      address + i * sizeof(MOUSERECT) + offsetof(MOUSERECT, mouse_function), function);
            if (record->rect_type == MOUSE_RECT_EOL) {
                table.ended = true;
                break;
            }
        }
        if (!table.ended && table.problem.empty()) {
            table.problem = "has no end-of-list record within its first " + std::to_string(max_mouse_records) + " records";
        }
        if (!table.ended) unreached(table.where, table.problem);
        gauge.mouse = std::move(table);
    }

    const ModuleImage& image_;
    Model& model_;
    size_t dropped_bad_pointers_ = 0;
    // (list, element) to its entry in the current gauge's revisits.
    std::map<std::pair<std::string, size_t>, size_t> revisit_index_;
};

} // namespace

uint32_t element_words(uint32_t type, uint32_t version) {
    switch (type) {
    case ELEMENT_TYPE_STATIC_IMAGE:
        return version == GAUGE_HEADER_VERSION_700 ? sizeof(ELEMENT_STATIC_IMAGE_700) / word_bytes
                                                   : sizeof(ELEMENT_STATIC_IMAGE) / word_bytes;
    case ELEMENT_TYPE_STRING: return sizeof(ELEMENT_STRING) / word_bytes;
    case ELEMENT_TYPE_SLIDER: return sizeof(ELEMENT_SLIDER) / word_bytes;
    case ELEMENT_TYPE_ICON: return sizeof(ELEMENT_ICON) / word_bytes;
    default: return element_header_words;
    }
}

const char* element_type_name(uint32_t type) {
    switch (type) {
    case ELEMENT_TYPE_STATIC_IMAGE: return "static image";
    case ELEMENT_TYPE_STRING: return "string";
    case ELEMENT_TYPE_SLIDER: return "slider";
    case ELEMENT_TYPE_ICON: return "icon";
    default: return nullptr;
    }
}

const char* mouse_type_name(uint32_t type) {
    switch (type) {
    case MOUSE_RECT_EOL: return "end of list";
    case MOUSE_RECT_PARENT: return "parent";
    case MOUSE_RECT_CHILD: return "child";
    case MOUSE_RECT_END_PARENT: return "end of parent";
    default: return nullptr;
    }
}

Model walk_module(const ModuleImage& image, const std::string& path) {
    Model model{.path = path, .image = &image};
    Walker(image, model).run();
    return model;
}

} // namespace bench::check
