#include "bench/host/record_walk.h"

#include <set>

#include "bench/host/gauge_host.h"

namespace bench::detail {
namespace {

const char* type_name(uint32_t type) {
    switch (type) {
    case ELEMENT_TYPE_STATIC_IMAGE: return "static image";
    case ELEMENT_TYPE_STRING: return "string";
    case ELEMENT_TYPE_SLIDER: return "slider";
    case ELEMENT_TYPE_ICON: return "icon";
    default: return "unknown type";
    }
}

const char* routine_names[] = {"query", "install", "initialize", "update", "generate", "draw", "kill"};

void check_routines(const Module& module, const GAUGEHDR& gauge) {
    const void* routines[] = {
        reinterpret_cast<const void*>(gauge.query_routine),    reinterpret_cast<const void*>(gauge.install_routine),
        reinterpret_cast<const void*>(gauge.initialize_routine), reinterpret_cast<const void*>(gauge.update_routine),
        reinterpret_cast<const void*>(gauge.generate_routine), reinterpret_cast<const void*>(gauge.draw_routine),
        reinterpret_cast<const void*>(gauge.kill_routine),
    };
    for (size_t i = 0; i < std::size(routines); ++i) {
        if (routines[i] == nullptr) {
            throw Error(gauge_label(gauge) + " has no " + routine_names[i] + " routine (header word " +
                        std::to_string(4 + i) + " is NULL).");
        }
        if (!module.holds_code(routines[i])) {
            throw Error("the " + std::string(routine_names[i]) + " routine of " + gauge_label(gauge) +
                        " does not point into the module's code.");
        }
    }
    if (gauge.gauge_header_version == GAUGE_HEADER_VERSION_700 && gauge.gauge_callback != nullptr &&
        !module.holds_code(reinterpret_cast<const void*>(gauge.gauge_callback))) {
        throw Error("the gauge callback of " + gauge_label(gauge) + " does not point into the module's code.");
    }
}

// Reads a NULL-terminated array of element pointers within the bound.
std::vector<ELEMENT_HEADER*> read_element_list(const Module& module, ELEMENT_HEADER* const* list,
                                               const std::string& owner) {
    std::vector<ELEMENT_HEADER*> entries;
    for (size_t i = 0; i < max_list_entries; ++i) {
        if (!module.holds_data(list + i, sizeof *list)) {
            throw Error(owner + " runs outside the module's data before its NULL terminator.");
        }
        if (list[i] == nullptr) return entries;
        entries.push_back(list[i]);
    }
    throw Error(owner + " has no terminator within " + std::to_string(max_list_entries) + " entries.");
}

void check_callback(const Module& module, const void* callback, const std::string& label, const char* which) {
    if (callback != nullptr && !module.holds_code(callback)) {
        throw Error("the " + std::string(which) + " of " + label + " does not point into the module's code.");
    }
}

void check_failure_list(const Module& module, const FAILURE_RECORD* list, const std::string& label) {
    if (list == nullptr) return;
    for (size_t i = 0; i < max_failure_records; ++i) {
        if (!module.holds_data(list + i, sizeof *list)) {
            throw Error("the failure list of " + label + " runs outside the module's data before its end record.");
        }
        if (list[i].failure_key == 0) return;
    }
    throw Error("the failure list of " + label + " has no end record within " +
                std::to_string(max_failure_records) + " records.");
}

void check_element(const Module& module, const GAUGEHDR& gauge, ELEMENT_HEADER* element, const std::string& label) {
    const size_t bytes = element_record_bytes(element->element_type, gauge.gauge_header_version);
    if (bytes == 0) {
        throw Error(label + " has unknown element type " + std::to_string(element->element_type) + ".");
    }
    if (!module.holds_writable(element, bytes)) {
        throw Error(label + " does not lie in the module's writable data, where the host fills its host-owned fields.");
    }
    check_failure_list(module, element->failure_records, label);
    switch (element->element_type) {
    case ELEMENT_TYPE_ICON:
        check_callback(module, reinterpret_cast<const void*>(reinterpret_cast<ELEMENT_ICON*>(element)->callback),
                       label, "callback");
        break;
    case ELEMENT_TYPE_SLIDER: {
        auto* slider = reinterpret_cast<ELEMENT_SLIDER*>(element);
        check_callback(module, reinterpret_cast<const void*>(slider->callback_x), label, "X callback");
        check_callback(module, reinterpret_cast<const void*>(slider->callback_y), label, "Y callback");
        break;
    }
    case ELEMENT_TYPE_STRING: {
        auto* string = reinterpret_cast<ELEMENT_STRING*>(element);
        check_callback(module, reinterpret_cast<const void*>(string->callback), label, "callback");
        if (string->char_count > max_text_chars) {
            throw Error(label + " has character count " + std::to_string(string->char_count) + "; the host allows at most " +
                        std::to_string(max_text_chars) + ".");
        }
        if (string->box_size.x < 0 || string->box_size.y < 0 || string->box_size.x > max_box_pixels ||
            string->box_size.y > max_box_pixels) {
            throw Error(label + " has text box size " + std::to_string(string->box_size.x) + " x " +
                        std::to_string(string->box_size.y) + "; each side must be 0 to " +
                        std::to_string(max_box_pixels) + " pixels.");
        }
        break;
    }
    default: break;
    }
}

struct TreeWalk {
    const Module& module;
    const GAUGEHDR& gauge;
    std::vector<TreeEntry> entries;
    std::set<const ELEMENT_HEADER*> seen;

    void visit(ELEMENT_HEADER* element, ELEMENT_HEADER* parent, size_t depth) {
        const std::string where = parent == nullptr ? "the element list of " + gauge_label(gauge)
                                                    : "the next list of " + label_of_parent(parent);
        if (depth > max_tree_depth) {
            throw Error("the element tree of " + gauge_label(gauge) + " is deeper than " +
                        std::to_string(max_tree_depth) + " levels.");
        }
        if (entries.size() >= max_elements) {
            throw Error("the element tree of " + gauge_label(gauge) + " has more than " +
                        std::to_string(max_elements) + " elements.");
        }
        if (!module.holds_data(element, sizeof(ELEMENT_HEADER))) {
            throw Error(where + " holds a pointer outside the module's data.");
        }
        const std::string label = element_label(entries.size(), *element, gauge);
        if (!seen.insert(element).second) {
            throw Error(label + " appears twice in the element tree of " + gauge_label(gauge) +
                        "; each element must be in exactly one list.");
        }
        check_element(module, gauge, element, label);
        entries.push_back({element, parent});
        if (element->next_list == nullptr) return;
        for (ELEMENT_HEADER* child : read_element_list(module, element->next_list, "the next list of " + label)) {
            visit(child, element, depth + 1);
        }
    }

    std::string label_of_parent(const ELEMENT_HEADER* parent) const {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].element == parent) return element_label(i, *parent, gauge);
        }
        return "an element";
    }
};

} // namespace

std::string gauge_label(const GAUGEHDR& gauge) { return "gauge \"" + std::string(gauge.gauge_name) + "\""; }

std::string element_label(size_t index, const ELEMENT_HEADER& element, const GAUGEHDR& gauge) {
    return "element " + std::to_string(index) + " (" + type_name(element.element_type) + ", resource " +
           std::to_string(element.resource_id) + ") of " + gauge_label(gauge);
}

size_t element_record_bytes(uint32_t element_type, uint32_t header_version) {
    switch (element_type) {
    case ELEMENT_TYPE_STATIC_IMAGE:
        return header_version == GAUGE_HEADER_VERSION_700 ? sizeof(ELEMENT_STATIC_IMAGE_700)
                                                          : sizeof(ELEMENT_STATIC_IMAGE);
    case ELEMENT_TYPE_STRING: return sizeof(ELEMENT_STRING);
    case ELEMENT_TYPE_SLIDER: return sizeof(ELEMENT_SLIDER);
    case ELEMENT_TYPE_ICON: return sizeof(ELEMENT_ICON);
    default: return 0;
    }
}

std::string read_gauge_name(const Module& module, const GAUGEHDR* gauge, size_t gauge_index) {
    const std::string which = "gauge " + std::to_string(gauge_index + 1) + " of " + module.path();
    const char* name = gauge->gauge_name;
    if (name == nullptr) throw Error(which + " has no name (header word 2 is NULL).");
    for (size_t i = 0; i < max_name_length; ++i) {
        if (!module.holds_data(name + i, 1)) throw Error("the name of " + which + " lies outside the module's data.");
        if (name[i] == '\0') return std::string(name, i);
    }
    throw Error("the name of " + which + " has no NUL within " + std::to_string(max_name_length) + " characters.");
}

void check_gauge_header(const Module& module, const GAUGEHDR* gauge, size_t gauge_index) {
    const std::string which = "gauge " + std::to_string(gauge_index + 1) + " of " + module.path();
    if (!module.holds_data(gauge, sizeof(uint32_t))) throw Error("the header of " + which + " lies outside the module's data.");
    const uint32_t version = gauge->gauge_header_version;
    const size_t header_bytes = version == GAUGE_HEADER_VERSION_700 ? sizeof(GAUGEHDR_700) : sizeof(GAUGEHDR);
    if (!module.holds_data(gauge, header_bytes)) throw Error("the header of " + which + " runs outside the module's data.");
    const std::string name = read_gauge_name(module, gauge, gauge_index);
    if (version != GAUGE_HEADER_VERSION_610 && version != GAUGE_HEADER_VERSION_700) {
        throw Error("unknown header version " + std::to_string(version) + " in gauge \"" + name + "\" of " +
                    module.path() + "; the host reads versions 610 and 700.");
    }
    check_routines(module, *gauge);
    if (gauge->elements_list == nullptr) throw Error(gauge_label(*gauge) + " has no element list (header word 3 is NULL).");
    auto roots = read_element_list(module, gauge->elements_list, "the element list of " + gauge_label(*gauge));
    if (roots.empty()) throw Error("the element list of " + gauge_label(*gauge) + " is empty; it must hold the root element.");
    walk_element_tree(module, *gauge, roots.front());
    if (version == GAUGE_HEADER_VERSION_700) {
        if (gauge->mouse_rect == nullptr) {
            throw Error(gauge_label(*gauge) + " has no mouse-area table (header word 21 is NULL); version 700 needs one.");
        }
        walk_mouse_table(module, gauge->mouse_rect, *gauge);
    }
}

std::vector<TreeEntry> walk_element_tree(const Module& module, const GAUGEHDR& gauge, ELEMENT_HEADER* root) {
    TreeWalk walk{module, gauge, {}, {}};
    walk.visit(root, nullptr, 0);
    return walk.entries;
}

std::vector<FAILURE_RECORD> read_failure_list(const FAILURE_RECORD* list) {
    std::vector<FAILURE_RECORD> records;
    for (size_t i = 0; list != nullptr && i < max_failure_records && list[i].failure_key != 0; ++i) {
        records.push_back(list[i]);
    }
    return records;
}

std::vector<MouseTableEntry> walk_mouse_table(const Module& module, const MOUSERECT* table, const GAUGEHDR& gauge) {
    const std::string what = "the mouse-area table of " + gauge_label(gauge);
    std::vector<MouseTableEntry> entries;
    std::vector<int> open; // indexes into `entries` of the open parents
    for (size_t i = 0; i < max_mouse_records; ++i) {
        const MOUSERECT* record = table + i;
        if (!module.holds_data(record, sizeof *record)) {
            throw Error(what + " runs outside the module's data before its end-of-list record.");
        }
        const std::string at = "record " + std::to_string(i) + " of " + what;
        switch (record->rect_type) {
        case MOUSE_RECT_EOL:
            if (!open.empty()) {
                throw Error(what + " ends at record " + std::to_string(i) + " with " + std::to_string(open.size()) +
                            " parent area(s) still open; each parent needs its end-of-parent record.");
            }
            if (entries.empty()) throw Error(what + " is empty; it must begin with a parent area.");
            return entries;
        case MOUSE_RECT_PARENT:
            entries.push_back({i, record, open.empty() ? -1 : open.back()});
            open.push_back(static_cast<int>(entries.size() - 1));
            break;
        case MOUSE_RECT_CHILD:
            if (open.empty()) throw Error(at + " is a child area outside any parent area.");
            check_callback(module, reinterpret_cast<const void*>(record->mouse_function), at, "mouse function");
            entries.push_back({i, record, open.back()});
            break;
        case MOUSE_RECT_END_PARENT:
            if (open.empty()) throw Error(at + " closes a parent area that is not open.");
            open.pop_back();
            break;
        default:
            throw Error(at + " has unknown area type " + std::to_string(record->rect_type) + ".");
        }
    }
    throw Error(what + " has no end-of-list record within " + std::to_string(max_mouse_records) + " records.");
}

} // namespace bench::detail
