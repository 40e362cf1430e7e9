#include "bench/records/labels.h"

#include "framework/mouse.h"

namespace bench::records {
namespace {

std::string type_text(const char* name, uint32_t type) { return name != nullptr ? name : "type " + std::to_string(type); }

} // namespace

std::string gauge_label(std::string_view name) { return "gauge \"" + std::string(name) + "\""; }

std::string unnamed_gauge_label(size_t index) { return "gauge " + std::to_string(index); }

std::string element_label(size_t index, uint32_t type, int32_t resource_id) {
    return "element " + std::to_string(index) + " (" + type_text(element_type_name(type), type) + ", resource " +
           std::to_string(resource_id) + ")";
}

std::string mouse_record_label(size_t index, uint32_t rect_type) {
    return "mouse record " + std::to_string(index) + " (" + type_text(mouse_type_name(rect_type), rect_type) + ")";
}

std::string entry_label(size_t index) { return "entry " + std::to_string(index); }

std::string failure_record_label(size_t index) { return "record " + std::to_string(index); }

std::string of_gauge(const std::string& label, std::string_view gauge_name) {
    return label + " of " + gauge_label(gauge_name);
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

} // namespace bench::records
