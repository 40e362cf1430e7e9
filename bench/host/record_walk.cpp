#include "bench/host/record_walk.h"

#include "bench/host/gauge_host.h"
#include "bench/records/bounds.h"
#include "bench/records/labels.h"
#include "bench/records/layout.h"
#include "bench/records/walk.h"
#include "bench/tool/text.h"

namespace bench::detail {
namespace {

using records::ListEnd;

using tool::hex;

uint32_t header_word(const char* field) {
    return records::find_field(records::gauge_header_layout(GAUGE_HEADER_VERSION_700), field)->first_word;
}

// "callback", "X callback", "Y callback", "mouse function", from the field's name.
std::string function_name(const records::Field& field) {
    const std::string name = field.name;
    if (name.ends_with("_x") || name.ends_with("_y")) {
        return std::string(1, static_cast<char>(name.back() - 'a' + 'A')) + " " + name.substr(0, name.size() - 2);
    }
    std::string words = name;
    for (char& c : words) c = c == '_' ? ' ' : c;
    return words;
}

// Every function field of a record that is set must point into the module's code.
void refuse_stray_functions(const Module& module, records::Layout layout, const std::vector<uint32_t>& words,
                            const std::string& label) {
    for (const records::Field& field : layout) {
        if (field.shape != records::Shape::function || field.first_word > words.size()) continue;
        const uint32_t pointer = words[field.first_word - 1];
        if (pointer != 0 && !module.memory().executable(pointer)) {
            throw Error("the " + function_name(field) + " of " + label + " does not point into the module's code.");
        }
    }
}

void refuse_linkage(const Module& module, const records::Model& model) {
    const std::string& path = module.path();
    if (auto refusal = records::not_a_gauge_module(model, path)) throw Error(*refusal);
    if (!model.import_table) throw Error(path + " exports no `ImportTable` record, so it is no gauge module.");
    if (model.linkage_words.empty()) throw Error("`Linkage` of " + path + " does not lie in the module's data.");
    const uint32_t id = model.linkage_words[0];
    if (id != GAUGE_MODULE_ID) {
        throw Error(path + " is no gauge module: its `Linkage` has module identifier " + hex(id) + " instead of " +
                    hex(GAUGE_MODULE_ID) + ".");
    }
}

// The host writes the services' address into the table, up to its end entry.
void refuse_import_table(const Module& module, const records::Model& model) {
    const std::string what = "the `ImportTable` of " + module.path();
    if (model.imports_end == ListEnd::bound) {
        throw Error(what + " has no end entry within " + std::to_string(records::max_import_entries) + " entries.");
    }
    const auto bytes = static_cast<uint32_t>(model.imports.size() * sizeof(IMPORT_ENTRY));
    if (!model.imports_terminated() || !module.memory().writable(*model.import_table, bytes)) {
        throw Error(what + " runs outside the module's writable data before its end entry.");
    }
}

void refuse_gauge_list(const Module& module, const records::Model& model) {
    const std::string what = "the gauge-header list of `Linkage` in " + module.path();
    const records::PointerList& list = *model.gauge_list;
    if (list.end == ListEnd::past_section) throw Error(what + " runs outside the module's data before its NULL terminator.");
    if (list.end == ListEnd::bound) {
        throw Error(what + " has no NULL terminator within " + std::to_string(records::max_gauges) + " entries.");
    }
    if (list.entries.empty()) throw Error("`Linkage` of " + module.path() + " lists no gauge.");
}

void refuse_name(const records::Gauge& gauge, const std::string& which) {
    if (gauge.header.gauge_name == nullptr) {
        throw Error(which + " has no name (header word " + std::to_string(header_word("gauge_name")) + " is NULL).");
    }
    if (gauge.name_terminated) return;
    if (gauge.name && gauge.name->size() >= records::max_name_length) {
        throw Error("the name of " + which + " has no NUL within " + std::to_string(records::max_name_length) + " characters.");
    }
    throw Error("the name of " + which + " lies outside the module's data.");
}

void refuse_routines(const Module& module, const records::Gauge& gauge, const std::string& label) {
    for (const records::Field& field : records::gauge_header_layout(GAUGE_HEADER_VERSION_610)) {
        const std::string name = field.name;
        if (field.shape != records::Shape::function || !name.ends_with("_routine")) continue;
        const uint32_t pointer = gauge.words[field.first_word - 1];
        const std::string routine = name.substr(0, name.size() - std::string("_routine").size());
        if (pointer == 0) {
            throw Error(label + " has no " + routine + " routine (header word " + std::to_string(field.first_word) + " is NULL).");
        }
        if (!module.memory().executable(pointer)) {
            throw Error("the " + routine + " routine of " + label + " does not point into the module's code.");
        }
    }
    const uint32_t callback = records::address_of_function(gauge.header.gauge_callback);
    if (gauge.version() == GAUGE_HEADER_VERSION_700 && callback != 0 && !module.memory().executable(callback)) {
        throw Error("the gauge callback of " + label + " does not point into the module's code.");
    }
}

std::string list_end_problem(const records::PointerList* list, const std::string& what) {
    if (list == nullptr || list->end == ListEnd::past_section) return what + " runs outside the module's data before its NULL terminator.";
    if (list->end == ListEnd::bound) {
        return what + " has no terminator within " + std::to_string(records::max_list_entries) + " entries.";
    }
    return {};
}

void refuse_element_list(const records::Gauge& gauge, const std::string& label) {
    if (gauge.header.elements_list == nullptr) {
        throw Error(label + " has no element list (header word " + std::to_string(header_word("elements_list")) + " is NULL).");
    }
    const std::string what = "the element list of " + label;
    const records::PointerList* list = gauge.element_list ? &*gauge.element_list : nullptr;
    if (std::string problem = list_end_problem(list, what); !problem.empty()) throw Error(problem);
    if (list->entries.empty()) throw Error(what + " is empty; it must hold the root element.");
}

void refuse_string(const ELEMENT_STRING& string, const std::string& label) {
    if (string.char_count > records::max_text_chars) {
        throw Error(label + " has character count " + std::to_string(string.char_count) + "; the host allows at most " +
                    std::to_string(records::max_text_chars) + ".");
    }
    const PIXPOINT box = string.box_size;
    if (box.x < 0 || box.y < 0 || box.x > records::max_box_pixels || box.y > records::max_box_pixels) {
        throw Error(label + " has text box size " + std::to_string(box.x) + " x " + std::to_string(box.y) +
                    "; each side must be 0 to " + std::to_string(records::max_box_pixels) + " pixels.");
    }
}

void refuse_element(const Module& module, const records::Gauge& gauge, const records::Element& element,
                    const std::string& label) {
    if (records::element_type_name(element.type()) == nullptr) {
        throw Error(label + " has unknown element type " + std::to_string(element.type()) + ".");
    }
    const records::Layout layout = records::element_layout(element.type(), gauge.version());
    if (!element.complete || !module.memory().writable(element.address, records::layout_words(layout) * 4)) {
        throw Error(label + " does not lie in the module's writable data, where the host fills its host-owned fields.");
    }
    if (const uint32_t failures = records::address_of(element.header.failure_records); failures != 0) {
        const records::FailureList* list = gauge.failure_list_at(failures);
        if (list == nullptr || list->end == ListEnd::past_section) {
            throw Error("the failure list of " + label + " runs outside the module's data before its end record.");
        }
        if (list->end == ListEnd::bound) {
            throw Error("the failure list of " + label + " has no end record within " +
                        std::to_string(records::max_failure_records) + " records.");
        }
    }
    refuse_stray_functions(module, layout, element.words, label);
    if (element.type() == ELEMENT_TYPE_STRING) refuse_string(element.as<ELEMENT_STRING>(), label);
    if (element.header.next_list != nullptr) {
        const records::PointerList* next = element.next_list ? &*element.next_list : nullptr;
        if (std::string problem = list_end_problem(next, "the next list of " + label); !problem.empty()) throw Error(problem);
    }
}

void refuse_tree(const Module& module, const records::Gauge& gauge, const GAUGEHDR& header) {
    const std::string label = gauge_label(header);
    const size_t size = gauge.root_tree_size();
    for (size_t i = 0; i < size; ++i) refuse_element(module, gauge, gauge.elements[i], element_label(gauge.elements[i], header));
    for (const records::UnreadEntry& entry : gauge.unread_entries) {
        const std::string list = entry.list_owner < 0 ? "the element list of " + label
                                                      : "the next list of " + element_label(gauge.elements[entry.list_owner], header);
        throw Error(list + " holds a pointer outside the module's data.");
    }
    for (const records::Revisit& revisit : gauge.revisits) {
        throw Error(element_label(gauge.elements[revisit.element], header) + " appears twice in the element tree of " + label +
                    "; each element must be in exactly one list.");
    }
    for (const records::TreeLimit& limit : gauge.tree_limits) {
        if (limit.bound == records::TreeBound::depth) {
            throw Error("the element tree of " + label + " is deeper than " + std::to_string(records::max_tree_depth) + " levels.");
        }
        throw Error("the element tree of " + label + " has more than " + std::to_string(records::max_elements) + " elements.");
    }
}

void refuse_mouse(const Module& module, const std::optional<records::MouseTable>& table, const GAUGEHDR& gauge) {
    const std::string label = gauge_label(gauge);
    const std::string what = "the mouse-area table of " + label;
    const std::string runs_outside = what + " runs outside the module's data before its end-of-list record.";
    if (!table) throw Error(runs_outside);
    bool any_area = false;
    for (size_t i = 0; i < table->records.size(); ++i) {
        const MOUSERECT& record = table->records[i];
        const std::string at = records::mouse_record_label(i, record.rect_type) + " of " + label;
        for (const records::Bracket& bracket : table->brackets) {
            if (bracket.record != i) continue;
            switch (bracket.fault) {
            case records::BracketFault::child_outside_parent: throw Error(at + " is a child area outside any parent area.");
            case records::BracketFault::close_without_open: throw Error(at + " closes a parent area that is not open.");
            case records::BracketFault::open_at_end:
                throw Error(what + " ends at " + records::mouse_record_label(i, record.rect_type) + " with " +
                            std::to_string(bracket.open.size()) +
                            " parent area(s) still open; each parent needs its end-of-parent record.");
            case records::BracketFault::parent_after_outermost: break; // the host nests it at the top level
            }
        }
        switch (record.rect_type) {
        case MOUSE_RECT_EOL:
            if (!any_area) throw Error(what + " is empty; it must begin with a parent area.");
            return;
        case MOUSE_RECT_PARENT: any_area = true; break;
        case MOUSE_RECT_CHILD:
            any_area = true;
            refuse_stray_functions(module, records::mouse_rect_layout(),
                                   {reinterpret_cast<const uint32_t*>(&record),
                                    reinterpret_cast<const uint32_t*>(&record + 1)},
                                   at);
            break;
        case MOUSE_RECT_END_PARENT: break;
        default: throw Error(at + " has unknown area type " + std::to_string(record.rect_type) + ".");
        }
    }
    if (table->end == ListEnd::bound) {
        throw Error(what + " has no end-of-list record within " + std::to_string(records::max_mouse_records) + " records.");
    }
    throw Error(runs_outside);
}

void refuse_gauge(const Module& module, const records::Gauge& gauge, size_t index) {
    const std::string which = records::unnamed_gauge_label(index) + " of " + module.path();
    if (!gauge.readable) {
        const bool first_word = module.memory().readable(gauge.address, sizeof(uint32_t));
        throw Error("the header of " + which + (first_word ? " runs outside" : " lies outside") + " the module's data.");
    }
    if (!gauge.complete) throw Error("the header of " + which + " runs outside the module's data.");
    refuse_name(gauge, which);
    const uint32_t version = gauge.version();
    if (version != GAUGE_HEADER_VERSION_610 && version != GAUGE_HEADER_VERSION_700) {
        throw Error("unknown header version " + std::to_string(version) + " in " + records::gauge_label(*gauge.name) + " of " +
                    module.path() + "; the host reads versions 610 and 700.");
    }
    const GAUGEHDR& header = *reinterpret_cast<const GAUGEHDR*>(static_cast<uintptr_t>(gauge.address));
    const std::string label = gauge_label(header);
    refuse_routines(module, gauge, label);
    refuse_element_list(gauge, label);
    refuse_tree(module, gauge, header);
    if (version == GAUGE_HEADER_VERSION_700) {
        if (gauge.header.mouse_rect == nullptr) {
            throw Error(label + " has no mouse-area table (header word " + std::to_string(header_word("mouse_rect")) +
                        " is NULL); version 700 needs one.");
        }
        refuse_mouse(module, gauge.mouse, header);
    }
}

} // namespace

std::string gauge_label(const GAUGEHDR& gauge) { return records::gauge_label(gauge.gauge_name); }

std::string element_label(const records::Element& element, const GAUGEHDR& gauge) {
    return records::of_gauge(element.label, gauge.gauge_name);
}

void refuse_module(const Module& module, const records::Model& model) {
    refuse_linkage(module, model);
    refuse_import_table(module, model);
    refuse_gauge_list(module, model);
    for (size_t i = 0; i < model.gauges.size(); ++i) refuse_gauge(module, model.gauges[i], i);
}

records::Gauge walk_tree(const Module& module, const GAUGEHDR& gauge) {
    records::Gauge walked = records::walk_gauge(module.memory(), records::address_of(&gauge));
    refuse_element_list(walked, gauge_label(gauge));
    refuse_tree(module, walked, gauge);
    walked.elements.resize(walked.root_tree_size());
    return walked;
}

records::MouseTable walk_mouse(const Module& module, const MOUSERECT* table, const GAUGEHDR& gauge) {
    std::optional<records::MouseTable> walked =
        records::walk_mouse_table(module.memory(), records::address_of(table), gauge_label(gauge));
    refuse_mouse(module, walked, gauge);
    return *walked;
}

} // namespace bench::detail
