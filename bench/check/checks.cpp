#include "bench/check/checks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

namespace bench::check {
namespace {

constexpr uint32_t host_event_base = 0x10000;
constexpr uint32_t bitmap_info_header_bytes = 40;
constexpr uint32_t bits_rgb_uncompressed = 0;

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
    return text;
}

uint32_t address_of(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }

std::string a_or_an(const std::string& noun) {
    return (std::strchr("aeiou", noun.empty() ? 'x' : noun[0]) != nullptr ? "an " : "a ") + noun;
}

// ---------------------------------------------------------------------------
// Iteration over what the walk reached

void for_each_gauge(const Model& model, const std::function<void(const Gauge&)>& visit) {
    for (const Gauge& gauge : model.gauges) {
        if (gauge.readable) visit(gauge);
    }
}

// Elements whose whole record was read.
void for_each_element(const Model& model, const std::function<void(const Gauge&, const Element&)>& visit) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        for (const Element& element : gauge.elements) {
            if (element.complete) visit(gauge, element);
        }
    });
}

void for_each_element_of_type(const Model& model, uint32_t type,
                              const std::function<void(const Gauge&, const Element&)>& visit) {
    for_each_element(model, [&](const Gauge& gauge, const Element& element) {
        if (element.header.element_type == type) visit(gauge, element);
    });
}

void for_each_mouse_record(const Model& model,
                           const std::function<void(const MouseTable&, size_t, const MOUSERECT&, const std::string&)>& visit) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        if (!gauge.mouse) return;
        for (size_t i = 0; i < gauge.mouse->records.size(); ++i) {
            const MOUSERECT& record = gauge.mouse->records[i];
            const char* type = mouse_type_name(record.rect_type);
            const std::string where = gauge.mouse->where + " > record #" + std::to_string(i + 1) + " (" +
                                      (type != nullptr ? type : "type " + std::to_string(record.rect_type)) + ")";
            visit(*gauge.mouse, i, record, where);
        }
    });
}

// A word of an element record, counted from 1 as the interface's tables count.
uint32_t word(const Element& element, uint32_t number) { return element.words[number - 1]; }

bool is_610_or_700(const Gauge& gauge) {
    return gauge.version() == GAUGE_HEADER_VERSION_610 || gauge.version() == GAUGE_HEADER_VERSION_700;
}

// ---------------------------------------------------------------------------
// Exports

const pe::Export* named_export(const Model& model, const char* name) {
    for (const pe::Export& e : model.image->pe().exports) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

std::string export_where(const pe::Export& e) {
    return e.name.empty() ? "exports > ordinal " + std::to_string(e.ordinal) : "exports > \"" + e.name + "\"";
}

void check_exports_required(const Model& model, Sink& sink) {
    struct Required {
        const char* name;
        const char* consequence;
        const char* fix;
    };
    static const Required required[] = {
        {"Linkage", "so no host finds the module record",
         "Define `GAUGESLINKAGE Linkage` in the gauge's source with framework/module.h included, which exports it by name."},
        {"ImportTable", "so the host cannot hand the module its services",
         "Link framework/module.cpp, which defines `ImportTable` and exports it by name."},
    };
    for (const Required& r : required) {
        const pe::Export* e = named_export(model, r.name);
        if (e == nullptr) {
            sink.error("exports", std::string("has no `") + r.name + "` export, " + r.consequence, r.fix);
        } else if (e->forwarded) {
            sink.error(export_where(*e), "is forwarded to another DLL; the record must be the module's own", r.fix);
        }
    }
}

void check_exports_only_two(const Model& model, Sink& sink) {
    for (const pe::Export& e : model.image->pe().exports) {
        if (e.name == "Linkage" || e.name == "ImportTable") continue;
        if (e.name.empty()) {
            sink.error(export_where(e), "is an export by ordinal only; a module exports `Linkage` and `ImportTable` and nothing else",
                       "Remove the entry from the module's .def file.");
        } else if (e.forwarded) {
            sink.error(export_where(e), "forwards to another DLL; a module exports `Linkage` and `ImportTable` and nothing else",
                       "Remove the forwarder from the module's .def file.");
        } else {
            sink.error(export_where(e), "is exported besides `Linkage` and `ImportTable`",
                       "Drop its __declspec(dllexport) or give it internal linkage (static, or an anonymous namespace); "
                       "if a linked library exports it, link with -Wl,--exclude-libs,ALL.");
        }
    }
}

void check_exports_no_functions(const Model& model, Sink& sink) {
    const ModuleImage& image = *model.image;
    for (const pe::Export& e : image.pe().exports) {
        if (e.forwarded || !image.executable(image.base() + e.rva)) continue;
        const std::string what = "points to code (" + image.describe(image.base() + e.rva) +
                                 "); a module exports data records only, no function";
        if (e.name == "Linkage" || e.name == "ImportTable") {
            sink.error(export_where(e), what,
                       "Define `" + e.name + "` as a data record (" + (e.name == "Linkage" ? "GAUGESLINKAGE" : "IMPORT_TABLE") +
                           "), not a function.");
        } else {
            sink.error(export_where(e), what, "Stop exporting the function: the host reaches every function through the records' pointers.");
        }
    }
}

// ---------------------------------------------------------------------------
// Linkage

void check_linkage_module_id(const Model& model, Sink& sink) {
    const uint32_t id = model.linkage_words[0];
    if (id != GAUGE_MODULE_ID) {
        sink.error("Linkage > module_id", "is " + hex(id) + ", not 0x13, so the host does not take the library for a gauge module",
                   "Set module_id to GAUGE_MODULE_ID (0x13).");
    }
}

void check_linkage_entries(const Model& model, Sink& sink) {
    const std::pair<const char*, uint32_t> entries[] = {{"module_init", model.linkage_words[1]},
                                                        {"module_deinit", model.linkage_words[2]}};
    for (const auto& [field, value] : entries) {
        if (value == 0) {
            sink.error(std::string("Linkage > ") + field, "is NULL, but a host may call the module's init and deinit entries",
                       std::string("Point it at the module's empty ") + field + " function (framework/module.h).");
        }
    }
}

void check_linkage_flags_zero(const Model& model, Sink& sink) {
    const std::pair<const char*, uint32_t> words[] = {{"module_flags", model.linkage_words[3]},
                                                      {"module_status", model.linkage_words[4]},
                                                      {"module_version", model.linkage_words[5]}};
    for (const auto& [field, value] : words) {
        if (value != 0) {
            sink.error(std::string("Linkage > ") + field, "is " + hex(value) + ", not 0; its meaning is the host's",
                       std::string("Set ") + field + " to 0.");
        }
    }
}

void check_linkage_gauge_list_terminated(const Model& model, Sink& sink) {
    if (model.gauge_list && !model.gauge_list->terminated) {
        sink.error(model.gauge_list->where, model.gauge_list->problem,
                   "End the list with a NULL pointer after the last header: .gauge_headers = {&my_gauge_header, nullptr}.");
    }
}

void check_linkage_gauge_list_not_empty(const Model& model, Sink& sink) {
    if (model.gauge_list && model.gauge_list->terminated && model.gauge_list->entries.empty()) {
        sink.error(model.gauge_list->where, "holds only its NULL terminator, so the module offers no gauge",
                   "Put the gauge's header before the NULL: .gauge_headers = {&my_gauge_header, nullptr}.");
    }
}

// ---------------------------------------------------------------------------
// Import table

std::string import_where(size_t index, const char* field) {
    return "ImportTable > entry #" + std::to_string(index + 1) + " > " + field;
}

void check_import_panels_entry(const Model& model, Sink& sink) {
    if (model.imports.empty()) return; // unreadable: pointers.inside-module
    int panels_entries = 0;
    for (size_t i = 0; i < model.imports.size(); ++i) {
        const ImportEntry& entry = model.imports[i];
        if (entry.id == IMPORT_ID_END) break;
        if (entry.id != IMPORT_ID_PANELS) {
            sink.error(import_where(i, "id"), "is " + hex(entry.id) + ", an identifier for which the host fills in nothing",
                       "Remove the entry; a module imports only the panel services (0x0F).");
            continue;
        }
        if (++panels_entries > 1) {
            sink.error(import_where(i, "id"), "is 0x0F again; the panel services have one entry",
                       "Keep the first 0x0F entry and remove this one.");
        }
        if (entry.table != 0) {
            sink.error(import_where(i, "table"), "is " + hex(entry.table) + " in the file, not NULL; the host writes the services' address there",
                       "Leave the pointer NULL in the module: {IMPORT_ID_PANELS, nullptr}.");
        }
    }
    if (panels_entries == 0) {
        sink.error("ImportTable", "has no entry 0x0F, so the module never receives the host's panel services",
                   "Link framework/module.cpp, whose ImportTable is {0x0F, NULL} then {0, NULL}.");
    }
}

void check_import_terminated(const Model& model, Sink& sink) {
    if (model.imports.empty()) return; // unreadable: pointers.inside-module
    if (!model.imports_terminated) {
        sink.error("ImportTable", model.imports_problem, "End the table with the entry {IMPORT_ID_END, nullptr}.");
        return;
    }
    const size_t end = model.imports.size() - 1;
    if (model.imports[end].table != 0) {
        sink.error(import_where(end, "table"), "is " + hex(model.imports[end].table) + " in the end entry, not NULL",
                   "Make the end entry {IMPORT_ID_END, nullptr}.");
    }
}

void check_import_writable(const Model& model, Sink& sink) {
    const uint32_t bytes = static_cast<uint32_t>(std::max<size_t>(model.imports.size(), 1) * sizeof(IMPORT_ENTRY));
    const uint32_t at = *model.import_table;
    if (model.image->readable(at, bytes) && !model.image->writable(at, bytes)) {
        sink.error("ImportTable", "lies in a read-only section (" + model.image->describe(at) + "), but the host writes the services' address into it",
                   "Define ImportTable without const, so that it lands in a writable data section.");
    }
}

// ---------------------------------------------------------------------------
// Gauge headers

void check_header_version(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        if (!is_610_or_700(gauge)) {
            sink.error(gauge.where + " > gauge_header_version", "is " + std::to_string(gauge.version()) + "; the host knows versions 610 and 700",
                       "Set it to GAUGE_HEADER_VERSION_610 (a 22-word header) or GAUGE_HEADER_VERSION_700 (a 30-word header).");
        }
    });
}

void check_header_name(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        const std::string where = gauge.where + " > gauge_name";
        const std::string fix = "Point gauge_name at the gauge's name, a string literal such as \"Dravon\".";
        if (gauge.header.gauge_name == nullptr) {
            sink.error(where, "is NULL, so no panel configuration can select the gauge", fix);
            return;
        }
        if (!gauge.name) return; // a pointer the walk could not follow: pointers.inside-module
        if (!gauge.name_terminated) {
            sink.error(where, "has no NUL within its first " + std::to_string(max_name_length) + " bytes or before its section ends", fix);
        } else if (gauge.name->empty()) {
            sink.error(where, "is empty, so no panel configuration can select the gauge", fix);
        } else if (!std::all_of(gauge.name->begin(), gauge.name->end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
            sink.error(where, "holds characters that are not printable ASCII", fix);
        }
    });
}

void check_header_routines(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        const GAUGEHDR& h = gauge.header;
        const std::pair<const char*, const void*> routines[] = {
            {"query_routine", reinterpret_cast<const void*>(h.query_routine)},
            {"install_routine", reinterpret_cast<const void*>(h.install_routine)},
            {"initialize_routine", reinterpret_cast<const void*>(h.initialize_routine)},
            {"update_routine", reinterpret_cast<const void*>(h.update_routine)},
            {"generate_routine", reinterpret_cast<const void*>(h.generate_routine)},
            {"draw_routine", reinterpret_cast<const void*>(h.draw_routine)},
            {"kill_routine", reinterpret_cast<const void*>(h.kill_routine)},
        };
        for (const auto& [field, pointer] : routines) {
            if (pointer != nullptr) continue;
            const std::string routine(field, std::strlen(field) - std::strlen("_routine"));
            sink.error(gauge.where + " > " + field, "is NULL, but the host calls the " + routine + " routine of every gauge",
                       "Point it at the standard " + routine + " routine (routines::" + routine +
                           " of standard_routines_610, or the version-700 routines).");
        }
    });
}

void check_header_reserved_zero(const Model& model, Sink& sink) {
    const std::string fix = "Leave the header's reserved and unused words 0 (omit them from the initializer).";
    for_each_gauge(model, [&](const Gauge& gauge) {
        if (gauge.header.reserved != nullptr) {
            sink.error(gauge.where + " > reserved", "is " + hex(address_of(gauge.header.reserved)) + ", not NULL", fix);
        }
        for (uint32_t w = 13; w <= 20; ++w) {
            if (gauge.words[w - 1] != 0) {
                sink.error(gauge.where + " > zero_words[" + std::to_string(w - 13) + "] (word " + std::to_string(w) + ")",
                           "is " + hex(gauge.words[w - 1]) + ", not 0", fix);
            }
        }
        for (uint32_t w = 23; w <= gauge.words.size(); ++w) {
            if (gauge.words[w - 1] != 0) {
                sink.error(gauge.where + " > zero_tail[" + std::to_string(w - 23) + "] (word " + std::to_string(w) + ")",
                           "is " + hex(gauge.words[w - 1]) + ", not 0", fix);
            }
        }
    });
}

void check_header_default_width(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        if (gauge.header.size_x_mm == 0) {
            sink.warning(gauge.where + " > size_x_mm", "is 0, so the gauge has no default width on the panel",
                         "Set size_x_mm to the gauge's width on the panel in millimetres.");
        }
    });
}

void check_header_mouse_table(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        const std::string where = gauge.where + " > mouse_rect";
        const uint32_t table = address_of(gauge.header.mouse_rect);
        if (gauge.version() == GAUGE_HEADER_VERSION_610 && table != 0) {
            sink.error(where, "is " + model.image->describe(table) +
                                  "; a version-610 gauge hands its mouse table to the host in its install routine, and this word is NULL",
                       "Set mouse_rect to NULL in a version-610 header.");
        } else if (gauge.version() == GAUGE_HEADER_VERSION_700 && table == 0) {
            sink.error(where, "is NULL, but the host of a version-700 gauge finds its mouse areas only here",
                       "Point mouse_rect at the gauge's MOUSERECT table.");
        }
    });
}

void check_header_callback(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        const std::string where = gauge.where + " > gauge_callback";
        const bool set = gauge.header.gauge_callback != nullptr;
        if (gauge.version() == GAUGE_HEADER_VERSION_610 && set) {
            sink.error(where, "is set, but a version-610 gauge has no gauge callback and this word is NULL",
                       "Set gauge_callback to NULL, or make the gauge a version-700 gauge.");
        } else if (gauge.version() == GAUGE_HEADER_VERSION_700 && !set) {
            sink.error(where, "is NULL, but the host calls the gauge callback of a version-700 gauge before install, update and kill",
                       "Point gauge_callback at the gauge's callback; it may return at once for every code.");
        }
    });
}

// ---------------------------------------------------------------------------
// Element tree

void check_root_single(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        const std::string where = gauge.where + " > elements_list";
        const std::string fix = "List the root (the background static image) alone and hang every other element from its next_list: "
                                "{&my_background.header, nullptr}.";
        if (gauge.header.elements_list == nullptr) {
            sink.error(where, "is NULL, so the gauge has no element to draw", fix);
            return;
        }
        if (!gauge.element_list || !gauge.element_list->terminated) return;
        const size_t count = gauge.element_list->entries.size();
        if (count == 0) sink.error(where, "holds no element, only its NULL terminator", fix);
        if (count > 1) sink.error(where, "holds " + std::to_string(count) + " elements; it holds exactly one, the root", fix);
    });
}

void check_root_static_image(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        if (gauge.elements.empty() || gauge.elements[0].listed_at != gauge.where + " > elements_list > entry #1") return;
        const Element& root = gauge.elements[0];
        if (root.header.element_type != ELEMENT_TYPE_STATIC_IMAGE) {
            const char* type = element_type_name(root.header.element_type);
            sink.error(root.where + " > element_type",
                       "makes the root " + a_or_an(type != nullptr ? type : "element of type " + std::to_string(root.header.element_type)) +
                           ", but the root is a static image: the install routine takes the gauge's size from its image",
                       "Make the background static image the root and put this element in its next_list.");
        }
        if (root.header.position.x != 0 || root.header.position.y != 0) {
            sink.warning(root.where + " > position",
                         "is (" + std::to_string(root.header.position.x) + ", " + std::to_string(root.header.position.y) +
                             "); the root lies at (0, 0), the gauge's top-left corner",
                         "Set the root's position to {0, 0}.");
        }
    });
}

void check_tree_each_once(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        // One finding per list and element, however often the list repeats it.
        for (const Revisit& revisit : gauge.revisits) {
            const Element& element = gauge.elements[revisit.element];
            std::string what = "names element #" + std::to_string(element.number) + " again, which " + element.listed_at +
                               " names already; every element is in exactly one list";
            if (revisit.further > 0) what += " (" + std::to_string(revisit.further) + " further entries of this list name it too)";
            sink.error(revisit.list + " > entry #" + std::to_string(revisit.entry), what,
                       "Give each place in the tree its own element record; one record cannot be drawn in two places.");
        }
    });
}

void check_tree_bounded(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        for (const Problem& limit : gauge.tree_limits) {
            sink.error(limit.where, limit.what + ", so the host's walk of the tree would not end in reasonable time",
                       "Keep the tree to its real elements; a list entry that loops back or a runaway list is the usual cause.");
        }
    });
}

void check_lists_terminated(const Model& model, Sink& sink) {
    const std::string fix = "End the list with nullptr after its last element.";
    for_each_gauge(model, [&](const Gauge& gauge) {
        if (gauge.element_list && !gauge.element_list->terminated) {
            sink.error(gauge.element_list->where, gauge.element_list->problem, fix);
        }
        for (const Element& element : gauge.elements) {
            if (element.next_list && !element.next_list->terminated) {
                sink.error(element.next_list->where, element.next_list->problem, fix);
            }
        }
    });
}

void check_type_known(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        for (const Element& element : gauge.elements) {
            if (element_type_name(element.header.element_type) != nullptr) continue;
            sink.error(element.where + " > element_type", "is " + std::to_string(element.header.element_type) + ", not an element type",
                       "Use ELEMENT_TYPE_STATIC_IMAGE (0), ELEMENT_TYPE_STRING (2), ELEMENT_TYPE_SLIDER (3) or ELEMENT_TYPE_ICON (4).");
        }
    });
}

void check_gauge_header(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        for (const Element& element : gauge.elements) {
            const uint32_t named = address_of(element.header.gauge_header);
            if (named == gauge.address) continue;
            const std::string where = element.where + " > gauge_header";
            const std::string fix = "Set .gauge_header to the address of this gauge's GAUGEHDR.";
            if (named == 0) {
                sink.error(where, "is NULL; every element names its gauge's header", fix);
            } else {
                sink.error(where, "names " + model.image->describe(named) + ", not this gauge's header at " + model.image->describe(gauge.address), fix);
            }
        }
    });
}

// A field of an element record, by its first word (counted from 1) and size.
struct Field {
    const char* name;
    uint32_t word;
    uint32_t words;
};

void host_owned_var_fields(const char* var, uint32_t first_word, std::vector<std::pair<std::string, Field>>& out) {
    const std::string prefix = std::string(var) + ".";
    out.push_back({prefix + "var_reference", {nullptr, first_word + 1, 1}});
    out.push_back({prefix + "var_type", {nullptr, first_word + 2, 1}});
    out.push_back({prefix + "value", {nullptr, first_word + 3, 2}});
    out.push_back({prefix + "previous_value", {nullptr, first_word + 5, 2}});
}

// The host-owned fields of an element of `type`, named as in framework/elements.h.
std::vector<std::pair<std::string, Field>> host_owned_fields(uint32_t type) {
    std::vector<std::pair<std::string, Field>> fields = {
        {"previous_position", {nullptr, 5, 2}},
        {"offset", {nullptr, 7, 2}},
        {"previous_element", {nullptr, 10, 1}},
    };
    switch (type) {
    case ELEMENT_TYPE_STATIC_IMAGE: fields.push_back({"image_reference", {nullptr, 16, 1}}); break;
    case ELEMENT_TYPE_ICON: host_owned_var_fields("source_var", 16, fields); break;
    case ELEMENT_TYPE_SLIDER:
        host_owned_var_fields("source_var_x", 16, fields);
        host_owned_var_fields("source_var_y", 27, fields);
        break;
    case ELEMENT_TYPE_STRING:
        host_owned_var_fields("source_var_1", 16, fields);
        host_owned_var_fields("source_var_2", 23, fields);
        host_owned_var_fields("source_var_3", 30, fields);
        fields.push_back({"text_buffer", {nullptr, 47, 1}});
        break;
    default: break;
    }
    return fields;
}

std::string field_value(const Element& element, const Field& field) {
    if (field.words == 1) return hex(word(element, field.word));
    char text[32];
    std::snprintf(text, sizeof text, "0x%08x%08x", static_cast<unsigned>(word(element, field.word + 1)),
                  static_cast<unsigned>(word(element, field.word)));
    return text;
}

bool field_is_zero(const Element& element, const Field& field) {
    for (uint32_t w = field.word; w < field.word + field.words; ++w) {
        if (word(element, w) != 0) return false;
    }
    return true;
}

void check_host_owned_zero(const Model& model, Sink& sink) {
    for_each_element(model, [&](const Gauge&, const Element& element) {
        for (const auto& [name, field] : host_owned_fields(element.header.element_type)) {
            if (field_is_zero(element, field)) continue;
            sink.error(element.where + " > " + name, "is " + field_value(element, field) + " in the module, but the host fills it",
                       "Leave host-owned fields out of the record's initializer, so they are 0 until the host fills them.");
        }
    });
}

// Words given as 0 in an element record of `type`, as runs named as in
// framework/elements.h.
std::vector<Field> zero_runs(uint32_t type, uint32_t version) {
    std::vector<Field> runs = {{"reserved", 15, 1}};
    switch (type) {
    case ELEMENT_TYPE_STATIC_IMAGE:
        runs.push_back({"zero_tail", 17, element_words(type, version) - 16});
        break;
    case ELEMENT_TYPE_ICON:
        runs.push_back({"zero_words_a", 24, 5});
        runs.push_back({"zero_words_b", 30, 4});
        break;
    case ELEMENT_TYPE_SLIDER:
        runs.push_back({"zero_word", 26, 1});
        runs.push_back({"zero_words", 37, 6});
        break;
    case ELEMENT_TYPE_STRING:
        runs.push_back({"zero_words_a", 37, 9});
        runs.push_back({"zero_word_b", 48, 1});
        runs.push_back({"zero_words_c", 51, 2});
        runs.push_back({"zero_words_d", 56, 7});
        runs.push_back({"zero_words_e", 75, 3});
        break;
    default: break;
    }
    return runs;
}

void check_element_reserved_zero(const Model& model, Sink& sink) {
    const std::string fix = "Leave the word 0 (omit it from the record's initializer).";
    for_each_element(model, [&](const Gauge& gauge, const Element& element) {
        for (const Field& run : zero_runs(element.header.element_type, gauge.version())) {
            for (uint32_t i = 0; i < run.words; ++i) {
                const uint32_t value = word(element, run.word + i);
                if (value == 0) continue;
                const std::string name = run.words == 1 ? run.name : std::string(run.name) + "[" + std::to_string(i) + "]";
                sink.error(element.where + " > " + name + " (word " + std::to_string(run.word + i) + ")", "is " + hex(value) + ", not 0", fix);
            }
        }
        if (element.header.element_type != ELEMENT_TYPE_STRING) return;
        const std::pair<const char*, uint32_t> unused_vars[] = {{"source_var_2.id", 23}, {"source_var_3.id", 30}};
        for (const auto& [name, w] : unused_vars) {
            if (word(element, w) == 0) continue;
            sink.warning(element.where + " > " + name,
                         "is " + std::to_string(word(element, w)) + "; a string's callback receives only source variable 1, so this variable is never shown",
                         "Set it to 0 and read further variables with lookup_var in the callback.");
        }
    });
}

void check_elements_writable(const Model& model, Sink& sink) {
    for_each_element(model, [&](const Gauge&, const Element& element) {
        const auto bytes = static_cast<uint32_t>(element.words.size() * 4);
        if (model.image->writable(element.address, bytes)) return;
        sink.error(element.where, "lies in a read-only section (" + model.image->describe(element.address) +
                                      "), but the host writes the record's host-owned fields",
                   "Define the element without const, so that it lands in a writable data section.");
    });
}

struct BitmapInfo {
    uint32_t size;
    int32_t width;
    int32_t height;
    uint16_t planes;
    uint16_t bit_count;
    uint32_t compression;
    uint32_t size_image;
    int32_t x_pels;
    int32_t y_pels;
    uint32_t colours_used;
    uint32_t colours_important;
};
static_assert(sizeof(BitmapInfo) == bitmap_info_header_bytes);

// What is wrong with the bitmap resource `id`, or empty when it is readable.
std::string bitmap_problem(const ModuleImage& image, uint16_t id) {
    const std::string name = "bitmap " + std::to_string(id);
    const auto resource = image.bitmap_resource(id);
    if (!resource) return "names bitmap resource " + std::to_string(id) + ", which the module does not carry";
    if (!image.readable(resource->address, resource->size)) return "names " + name + ", whose data lies outside the module's mapping";
    if (resource->size < bitmap_info_header_bytes) {
        return "names " + name + ", which holds " + std::to_string(resource->size) + " bytes, too few for a bitmap header";
    }
    const BitmapInfo info = *image.read<BitmapInfo>(resource->address);
    if (info.size < bitmap_info_header_bytes || info.size > resource->size) {
        return "names " + name + ", whose header is " + std::to_string(info.size) + " bytes; the host reads bitmaps with a 40-byte BITMAPINFOHEADER";
    }
    if (info.bit_count != 8 && info.bit_count != 24) {
        return "names " + name + ", which has " + std::to_string(info.bit_count) + " bits per pixel; the host loads 8 and 24";
    }
    if (info.compression != bits_rgb_uncompressed) {
        return "names " + name + ", which is compressed (compression " + std::to_string(info.compression) + "); the host loads uncompressed bitmaps";
    }
    if (info.width <= 0 || info.height == 0 || info.width > 0x8000 || info.height > 0x8000 || info.height < -0x8000) {
        return "names " + name + ", whose size " + std::to_string(info.width) + " x " + std::to_string(info.height) + " is no picture";
    }
    const uint64_t palette = info.bit_count == 8 ? uint64_t{info.colours_used != 0 ? std::min<uint32_t>(info.colours_used, 256) : 256} * 4 : 0;
    const uint64_t stride = (uint64_t{static_cast<uint32_t>(info.width)} * info.bit_count + 31) / 32 * 4;
    const uint64_t rows = static_cast<uint64_t>(info.height < 0 ? -int64_t{info.height} : info.height);
    const uint64_t needed = info.size + palette + stride * rows;
    if (needed > resource->size) {
        return "names " + name + ", which is cut short: its " + std::to_string(info.width) + " x " + std::to_string(rows) +
               " pixels need " + std::to_string(needed) + " bytes, the resource holds " + std::to_string(resource->size);
    }
    return {};
}

void check_bitmap_resource(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        for (const Element& element : gauge.elements) {
            const uint32_t type = element.header.element_type;
            if (element_type_name(type) == nullptr) continue;
            const int32_t id = element.header.resource_id;
            const std::string where = element.where + " > resource_id";
            if (type == ELEMENT_TYPE_STRING) {
                if (id != -1) {
                    sink.warning(where, "is " + std::to_string(id) + "; a string draws text, not a bitmap, and names none (-1)",
                                 "Set the string's resource_id to -1.");
                }
                continue;
            }
            const std::string fix = "Add the bitmap to the module's resource script (`" + std::to_string(id < 1 ? 100 : id) +
                                    " BITMAP \"picture.bmp\"`, 8 or 24 bits per pixel, uncompressed) or name a bitmap the module carries.";
            if (id < 1 || id > 0xFFFF) {
                sink.error(where, "is " + std::to_string(id) + ", but " + a_or_an(element_type_name(type)) +
                                      " draws a bitmap, named by a resource number from 1 to 65535",
                           fix);
                continue;
            }
            const std::string problem = bitmap_problem(*model.image, static_cast<uint16_t>(id));
            if (problem.empty()) continue;
            // A bitmap the module carries but the host cannot read is mended by saving it again.
            const bool carried = model.image->bitmap_resource(static_cast<uint16_t>(id)).has_value();
            sink.error(where, problem,
                       carried ? "Save bitmap " + std::to_string(id) +
                                     " again uncompressed, at 8 or 24 bits per pixel with a 40-byte BITMAPINFOHEADER, and rebuild the module."
                               : fix);
        }
    });
}

void check_icon_count(const Model& model, Sink& sink) {
    for_each_element_of_type(model, ELEMENT_TYPE_ICON, [&](const Gauge&, const Element& element) {
        const uint32_t count = word(element, 29);
        const std::string where = element.where + " > icon_count";
        if (count == 0) {
            sink.error(where, "is 0; an icon has one picture, its bitmap", "Set icon_count to 1.");
        } else if (count > 1) {
            sink.warning(where, "is " + std::to_string(count) + "; an icon has one picture (picture 0, its bitmap) and the host shows no other",
                         "Set icon_count to 1 and show further states with further icons.");
        }
    });
}

void check_string_char_count(const Model& model, Sink& sink) {
    for_each_element_of_type(model, ELEMENT_TYPE_STRING, [&](const Gauge&, const Element& element) {
        if (word(element, 74) != 0) return;
        sink.error(element.where + " > char_count",
                   "is 0, so the host's text buffer holds only the NUL and the callback has no room for a character",
                   "Set char_count to the number of characters the display shows.");
    });
}

void check_string_font_face(const Model& model, Sink& sink) {
    for_each_element_of_type(model, ELEMENT_TYPE_STRING, [&](const Gauge&, const Element& element) {
        char face[GAUGE_FONT_FACE_BYTES];
        std::memcpy(face, &element.words[offsetof(ELEMENT_STRING, font_face) / 4], sizeof face);
        const std::string where = element.where + " > font_face";
        const char* end = face + sizeof face;
        const char* nul = std::find(static_cast<const char*>(face), end, '\0');
        if (nul == end) {
            sink.error(where, "has no NUL within its 32 bytes, so the host reads past the name", "Use a face name of at most 31 characters.");
            return;
        }
        const std::string name(static_cast<const char*>(face), nul);
        if (name.empty()) {
            sink.warning(where, "is empty, so the host draws the string in a font of its own choosing", "Name the font face, e.g. \"Quartz\".");
        } else if (!std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
            sink.error(where, "holds characters that are not printable ASCII", "Write the face name in plain ASCII.");
        }
        if (std::any_of(nul, end, [](char c) { return c != '\0'; })) {
            sink.warning(where, "has bytes after its NUL that are not 0", "Pad the name with NULs, as a string-literal initializer does.");
        }
    });
}

void check_string_callback(const Model& model, Sink& sink) {
    for_each_element_of_type(model, ELEMENT_TYPE_STRING, [&](const Gauge&, const Element& element) {
        if (word(element, 46) != 0) return;
        sink.error(element.where + " > callback", "is NULL, so nothing ever writes the string's text",
                   "Point callback at the string's element callback, which writes the text into text_buffer.");
    });
}

// ---------------------------------------------------------------------------
// Failure lists

std::string users_text(const FailureList& list) {
    return list.users > 1 ? " (shared by " + std::to_string(list.users) + " elements)" : "";
}

void check_failures_terminated(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        for (const FailureList& list : gauge.failure_lists) {
            if (!list.terminated) {
                sink.error(list.where + users_text(list), list.problem, "End the list with the all-zero record {0, 0, 0}.");
                continue;
            }
            const FAILURE_RECORD& end = list.records.back();
            if (end.action == 0 && end.zero_word == 0) continue;
            sink.error(list.where + users_text(list) + " > record #" + std::to_string(list.records.size()),
                       "ends the list with failure_key 0 but holds action " + std::to_string(end.action) + " and third word " +
                           std::to_string(end.zero_word) + "; the end record's three words are all 0",
                       "Make the end record {0, 0, 0}.");
        }
    });
}

void check_failures_third_word(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        for (const FailureList& list : gauge.failure_lists) {
            const size_t live = list.terminated ? list.records.size() - 1 : list.records.size();
            for (size_t i = 0; i < live; ++i) {
                if (list.records[i].zero_word == 0) continue;
                sink.error(list.where + users_text(list) + " > record #" + std::to_string(i + 1) + " > zero_word",
                           "is " + hex(list.records[i].zero_word) + ", not 0", "Set the failure record's third word to 0.");
            }
        }
    });
}

// ---------------------------------------------------------------------------
// Mouse-area tables

void check_mouse_table_found(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        if (gauge.mouse || gauge.version() != GAUGE_HEADER_VERSION_610) return;
        sink.warning(gauge.where + " > install_routine",
                     "hands no mouse-area table to mouse_list_install that the checker can find, so the gauge's mouse areas were not checked",
                     "If the gauge has mouse areas, install them with the standard routines (standard_routines_610 with the gauge's MOUSERECT table).");
    });
}

bool box_is_zero(const MOUSE_BOX& box) { return box.x == 0 && box.y == 0 && box.width == 0 && box.height == 0; }

std::string box_text(const MOUSE_BOX& box) {
    return "(" + std::to_string(box.x) + ", " + std::to_string(box.y) + ", " + std::to_string(box.width) + ", " +
           std::to_string(box.height) + ")";
}

void check_mouse_starts_with_parent(const Model& model, Sink& sink) {
    for_each_mouse_record(model, [&](const MouseTable&, size_t index, const MOUSERECT& record, const std::string& where) {
        if (index != 0) return;
        if (record.rect_type != MOUSE_RECT_PARENT) {
            sink.error(where + " > rect_type", "opens the table, but a table begins with a parent area for the whole gauge",
                       "Start the table with mouse_parent({0, 0, 0, 0}).");
        } else if (!box_is_zero(record.box)) {
            sink.warning(where + " > box", "is " + box_text(record.box) + "; the host gives the outermost parent the whole gauge, so its box is (0, 0, 0, 0)",
                         "Set the outermost parent's box to {0, 0, 0, 0}.");
        }
    });
}

void check_mouse_type_known(const Model& model, Sink& sink) {
    for_each_mouse_record(model, [&](const MouseTable&, size_t, const MOUSERECT& record, const std::string& where) {
        if (mouse_type_name(record.rect_type) != nullptr) return;
        sink.error(where + " > rect_type", "is " + std::to_string(record.rect_type) + ", not a mouse-area type",
                   "Use MOUSE_RECT_PARENT (1), MOUSE_RECT_CHILD (2), MOUSE_RECT_END_PARENT (3) or MOUSE_RECT_EOL (0).");
    });
}

void check_mouse_brackets(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        if (!gauge.mouse) return;
        const auto& records = gauge.mouse->records;
        std::vector<size_t> open; // indices of the parents not yet closed
        bool outermost_closed = false;
        auto where_of = [&](size_t i) {
            const char* type = mouse_type_name(records[i].rect_type);
            return gauge.mouse->where + " > record #" + std::to_string(i + 1) + " (" + (type != nullptr ? type : "?") + ")";
        };
        for (size_t i = 0; i < records.size(); ++i) {
            switch (records[i].rect_type) {
            case MOUSE_RECT_PARENT:
                if (outermost_closed) {
                    sink.error(where_of(i), "opens a parent after the outermost parent was closed; every area lies inside the outermost parent",
                               "Move the group inside the outermost parent, before its mouse_end_parent().");
                }
                open.push_back(i);
                break;
            case MOUSE_RECT_CHILD:
                if (open.empty()) {
                    sink.error(where_of(i), "lies outside every parent; a child belongs to the parent that encloses it",
                               "Move the child inside a parent, before that parent's mouse_end_parent().");
                }
                break;
            case MOUSE_RECT_END_PARENT:
                if (open.empty()) {
                    sink.error(where_of(i), "closes a parent, but no parent is open",
                               "Remove this mouse_end_parent(), or add the mouse_parent() it closes.");
                    break;
                }
                open.pop_back();
                if (open.empty()) outermost_closed = true;
                break;
            case MOUSE_RECT_EOL:
                if (!open.empty()) {
                    std::string parents;
                    for (size_t p : open) parents += (parents.empty() ? "#" : ", #") + std::to_string(p + 1);
                    sink.error(where_of(i), "ends the table while " + std::to_string(open.size()) + " parent" +
                                                (open.size() == 1 ? " is" : "s are") + " still open (record " + parents + ")",
                               "Close every parent with mouse_end_parent() before mouse_end_of_list().");
                }
                break;
            default: break;
            }
        }
    });
}

void check_mouse_ends_with_eol(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        if (gauge.mouse && !gauge.mouse->ended) {
            sink.error(gauge.mouse->where, gauge.mouse->problem, "End the table with mouse_end_of_list().");
        }
    });
}

void check_child_event_xor_function(const Model& model, Sink& sink) {
    for_each_mouse_record(model, [&](const MouseTable&, size_t, const MOUSERECT& record, const std::string& where) {
        if (record.rect_type != MOUSE_RECT_CHILD) return;
        const bool event = record.event_id != 0;
        const bool function = record.mouse_function != nullptr;
        if (event && function) {
            sink.error(where, "carries both event_id " + hex(record.event_id) + " and a mouse_function; the host calls the function and never sends the event",
                       "Keep one: the event id for a fixed event (mouse_child_event), or a mouse function that sends events itself (mouse_child_function).");
        } else if (!event && !function) {
            sink.error(where, "carries neither an event id nor a mouse function, so using it does nothing",
                       "Give it the host event it sends (mouse_child_event) or a mouse function (mouse_child_function).");
        }
    });
}

void check_child_event_id(const Model& model, Sink& sink) {
    for_each_mouse_record(model, [&](const MouseTable&, size_t, const MOUSERECT& record, const std::string& where) {
        if (record.rect_type != MOUSE_RECT_CHILD || record.event_id == 0 || record.event_id >= host_event_base) return;
        sink.error(where + " > event_id", "is " + hex(record.event_id) + ", below 0x10000 where the host's events begin",
                   "Use the host event's number (at or above 0x10000) from framework/host_ids.h.");
    });
}

void check_child_flags(const Model& model, Sink& sink) {
    for_each_mouse_record(model, [&](const MouseTable&, size_t, const MOUSERECT& record, const std::string& where) {
        if (record.rect_type != MOUSE_RECT_CHILD || record.mouse_flags != 0) return;
        sink.warning(where + " > mouse_flags", "is 0, so the area reacts to no mouse action",
                     "Name the actions it reacts to, e.g. MOUSE_LEFTSINGLE.");
    });
}

void check_parent_no_flags_or_events(const Model& model, Sink& sink) {
    for_each_mouse_record(model, [&](const MouseTable&, size_t, const MOUSERECT& record, const std::string& where) {
        if (record.rect_type != MOUSE_RECT_PARENT) return;
        const std::string fix = "Write the parent with mouse_parent(box, help_id) and give the action to a child inside it.";
        if (record.mouse_flags != 0) {
            sink.error(where + " > mouse_flags", "is " + hex(record.mouse_flags) + "; a parent reacts to no mouse action itself", fix);
        }
        if (record.event_id != 0) {
            sink.error(where + " > event_id", "is " + hex(record.event_id) + "; a parent sends no event", fix);
        }
        if (record.mouse_function != nullptr) {
            sink.error(where + " > mouse_function", "is set; a parent has no mouse function", fix);
        }
        if (record.cursor != CURSOR_NONE) {
            sink.warning(where + " > cursor", "is " + std::to_string(record.cursor) + "; a parent has no cursor of its own (CURSOR_NONE, -1)",
                         "Set the parent's cursor to CURSOR_NONE.");
        }
    });
}

void check_end_records_clean(const Model& model, Sink& sink) {
    for_each_mouse_record(model, [&](const MouseTable&, size_t, const MOUSERECT& record, const std::string& where) {
        const bool end_parent = record.rect_type == MOUSE_RECT_END_PARENT;
        if (!end_parent && record.rect_type != MOUSE_RECT_EOL) return;
        const std::string fix = end_parent ? "Write the record with mouse_end_parent()." : "Write the record with mouse_end_of_list().";
        const std::string rule = "; an end record carries only its type and cursor -1";
        if (!box_is_zero(record.box)) sink.error(where + " > box", "is " + box_text(record.box) + rule, fix);
        if (record.cursor != CURSOR_NONE) sink.error(where + " > cursor", "is " + std::to_string(record.cursor) + rule, fix);
        const std::pair<const char*, uint32_t> words[] = {
            {"help_id", record.help_id},
            {"mouse_flags", record.mouse_flags},
            {"event_id", record.event_id},
            {"mouse_function", address_of(reinterpret_cast<const void*>(record.mouse_function))},
            {"data", address_of(record.data)},
        };
        for (const auto& [field, value] : words) {
            if (value != 0) sink.error(where + " > " + field, "is " + hex(value) + rule, fix);
        }
    });
}

void check_mouse_data_null(const Model& model, Sink& sink) {
    for_each_mouse_record(model, [&](const MouseTable&, size_t, const MOUSERECT& record, const std::string& where) {
        if ((record.rect_type != MOUSE_RECT_PARENT && record.rect_type != MOUSE_RECT_CHILD) || record.data == nullptr) return;
        sink.error(where + " > data", "is " + hex(address_of(record.data)) + "; the data pointer of every mouse area is NULL",
                   "Set data to nullptr (the mouse_parent and mouse_child_* makers do).");
    });
}

// ---------------------------------------------------------------------------
// Pointers

void check_pointers_inside(const Model& model, Sink& sink) {
    for (const Problem& bad : model.bad_pointers) {
        const bool code = bad.what.find("not code") != std::string::npos;
        sink.error(bad.where, bad.what,
                   code ? "Point it at a function of the module."
                        : "Point it at a record the module defines (the loader relocates such pointers), or NULL where the field allows it.");
    }
}

} // namespace

const std::vector<CheckDefinition>& check_definitions() {
    static const std::vector<CheckDefinition> checks = {
        {"exports.required-records", "The module exports the data records `Linkage` and `ImportTable` by name.", Needs::nothing,
         check_exports_required},
        {"exports.only-linkage-and-import-table",
         "The module exports nothing besides `Linkage` and `ImportTable`: no other name, no export by ordinal only, no forwarder.",
         Needs::nothing, check_exports_only_two},
        {"exports.no-functions", "No export points to code: the module exports data records only.", Needs::nothing,
         check_exports_no_functions},
        {"linkage.module-id", "`Linkage` begins with the module identifier 0x13.", Needs::linkage, check_linkage_module_id},
        {"linkage.init-deinit", "`Linkage` names a module init and a module deinit function.", Needs::linkage, check_linkage_entries},
        {"linkage.flags-zero", "`Linkage`'s module flags, status and version words are 0.", Needs::linkage, check_linkage_flags_zero},
        {"linkage.gauge-list-terminated", "`Linkage`'s gauge-header list ends with a NULL pointer within 64 entries.", Needs::linkage,
         check_linkage_gauge_list_terminated},
        {"linkage.gauge-list-not-empty", "`Linkage`'s gauge-header list names at least one gauge.", Needs::linkage,
         check_linkage_gauge_list_not_empty},
        {"import-table.panels-entry",
         "`ImportTable` has exactly one live entry, identifier 0x0F (the panel services) with a NULL pointer.", Needs::import_table,
         check_import_panels_entry},
        {"import-table.terminated", "`ImportTable` ends with the end entry {0, NULL} within 64 entries.", Needs::import_table,
         check_import_terminated},
        {"import-table.writable", "`ImportTable` lies in a writable section, since the host writes its services' address there.",
         Needs::import_table, check_import_writable},
        {"header.version", "Every gauge header's version is 610 or 700.", Needs::gauges, check_header_version},
        {"header.name", "Every gauge header names the gauge with a non-empty, NUL-terminated, printable ASCII string.", Needs::gauges,
         check_header_name},
        {"header.routines-present", "Every gauge header sets its seven routines: query, install, initialize, update, generate, draw, kill.",
         Needs::gauges, check_header_routines},
        {"header.reserved-zero", "The header's reserved pointer and unused words (13 to 20, and 23 to 30 in version 700) are 0.",
         Needs::gauges, check_header_reserved_zero},
        {"header.default-width", "The header sets the gauge's default width in millimetres.", Needs::gauges, check_header_default_width},
        {"header.mouse-table", "A version-610 header's mouse-table word is NULL; a version-700 header names its mouse-area table there.",
         Needs::gauges, check_header_mouse_table},
        {"header.callback", "A version-610 header has no gauge callback (NULL); a version-700 header names one.", Needs::gauges,
         check_header_callback},
        {"elements.root-single", "The gauge's element list holds exactly one element, the root, then NULL.", Needs::gauges,
         check_root_single},
        {"elements.root-static-image", "The root element is a static image at (0, 0).", Needs::gauges, check_root_static_image},
        {"elements.tree-each-once", "Every element is in exactly one list: none is listed twice and no list leads back to an element met before.",
         Needs::gauges, check_tree_each_once},
        {"elements.tree-bounded", "The element tree holds at most 4096 elements and nests at most 64 levels deep.", Needs::gauges,
         check_tree_bounded},
        {"elements.lists-terminated", "The element list and every next list end with a NULL pointer within 1024 entries.", Needs::gauges,
         check_lists_terminated},
        {"elements.type-known", "Every element's type is static image (0), string (2), slider (3) or icon (4).", Needs::gauges,
         check_type_known},
        {"elements.gauge-header", "Every element's gauge-header field names the header of its own gauge.", Needs::gauges,
         check_gauge_header},
        {"elements.host-owned-zero",
         "The fields the host fills (previous position, offset, previous element, image reference, text buffer, and each variable's "
         "reference, type and values) are 0 in the module.",
         Needs::gauges, check_host_owned_zero},
        {"elements.reserved-zero", "Every element's reserved word and the words its record gives as 0 are 0; strings use only source variable 1.",
         Needs::gauges, check_element_reserved_zero},
        {"elements.writable", "Every element record lies in a writable section, since the host fills its host-owned fields.", Needs::gauges,
         check_elements_writable},
        {"elements.bitmap-resource",
         "Every element that draws a bitmap names an RT_BITMAP resource of the module, 8 or 24 bits per pixel, uncompressed and complete; "
         "strings name none (-1).",
         Needs::gauges, check_bitmap_resource},
        {"elements.icon-count", "Every icon has an icon count of 1: one picture, its bitmap.", Needs::gauges, check_icon_count},
        {"elements.string-char-count", "Every string has a character count above 0, the size of its text buffer without the NUL.",
         Needs::gauges, check_string_char_count},
        {"elements.string-font-face-terminated", "Every string's font face is printable ASCII, NUL-terminated and NUL-padded within its 32 bytes.",
         Needs::gauges, check_string_font_face},
        {"elements.string-callback", "Every string has a callback, which writes its text.", Needs::gauges, check_string_callback},
        {"failures.terminated", "Every failure-record list ends with an all-zero record within 256 records.", Needs::gauges,
         check_failures_terminated},
        {"failures.third-word-zero", "The third word of every failure record is 0.", Needs::gauges, check_failures_third_word},
        {"mouse.table-found",
         "Every gauge's mouse-area table is found: in header word 21 (version 700) or as the table the install routine hands to "
         "mouse_list_install (version 610).",
         Needs::gauges, check_mouse_table_found},
        {"mouse.starts-with-parent", "A mouse-area table begins with a parent area whose box is (0, 0, 0, 0).", Needs::mouse_tables,
         check_mouse_starts_with_parent},
        {"mouse.type-known", "Every mouse-area record is an end of list (0), parent (1), child (2) or end of parent (3).",
         Needs::mouse_tables, check_mouse_type_known},
        {"mouse.brackets-balanced",
         "Every end-of-parent record closes an open parent, every area lies inside the outermost parent, and no parent is open at the end.",
         Needs::mouse_tables, check_mouse_brackets},
        {"mouse.ends-with-eol", "A mouse-area table ends with an end-of-list record within 4096 records.", Needs::mouse_tables,
         check_mouse_ends_with_eol},
        {"mouse.child-event-xor-function", "Every child area carries either a host event id or a mouse function, never both.",
         Needs::mouse_tables, check_child_event_xor_function},
        {"mouse.child-event-id", "A child's event id, when set, is a host event number (at or above 0x10000).", Needs::mouse_tables,
         check_child_event_id},
        {"mouse.child-flags", "Every child area names at least one mouse action in its flags.", Needs::mouse_tables, check_child_flags},
        {"mouse.parent-no-flags-or-events", "Parent areas carry no mouse flags, event id or mouse function, and cursor -1.",
         Needs::mouse_tables, check_parent_no_flags_or_events},
        {"mouse.end-records-clean", "End-of-parent and end-of-list records have box (0, 0, 0, 0), cursor -1 and every other field 0.",
         Needs::mouse_tables, check_end_records_clean},
        {"mouse.data-null", "The data pointer of every parent and child area is NULL.", Needs::mouse_tables, check_mouse_data_null},
        {"pointers.inside-module",
         "Every pointer in the records lies inside the module's image with its whole record, and every function pointer in an "
         "executable section.",
         Needs::nothing, check_pointers_inside},
    };
    return checks;
}

std::string missing_for(Needs needs, const Model& model) {
    auto gauges_missing = [&]() -> std::string {
        if (!model.linkage) return "the module exports no `Linkage` record";
        if (model.linkage_words.empty()) return "the `Linkage` record cannot be read";
        if (std::none_of(model.gauges.begin(), model.gauges.end(), [](const Gauge& g) { return g.readable; })) {
            return "no gauge header can be reached from `Linkage`";
        }
        return {};
    };
    switch (needs) {
    case Needs::nothing: return {};
    case Needs::linkage:
        if (!model.linkage) return "the module exports no `Linkage` record";
        if (model.linkage_words.empty()) return "the `Linkage` record cannot be read";
        return {};
    case Needs::import_table: return model.import_table ? "" : "the module exports no `ImportTable`";
    case Needs::gauges: return gauges_missing();
    case Needs::mouse_tables: {
        if (std::string why = gauges_missing(); !why.empty()) return why;
        const bool any = std::any_of(model.gauges.begin(), model.gauges.end(), [](const Gauge& g) { return g.mouse.has_value(); });
        return any ? "" : "no gauge's mouse-area table was found";
    }
    }
    return {};
}

} // namespace bench::check
