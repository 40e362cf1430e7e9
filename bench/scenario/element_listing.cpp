#include "bench/scenario/element_listing.h"

#include <cstdio>

#include "bench/tool/text.h"
#include "bench/tool/values.h"

namespace gaugebench {

using namespace bench::tool;

namespace {

std::string variable_of(const MODULE_VAR& var) {
    return var.id == 0 ? std::string("no variable") : "variable " + std::to_string(var.id);
}

std::string details(const bench::GaugeSession& session, const ELEMENT_HEADER* element) {
    switch (element->element_type) {
    case ELEMENT_TYPE_ICON: {
        auto* icon = reinterpret_cast<const ELEMENT_ICON*>(element);
        return variable_of(icon->source_var) + ", value " + format_value(session.icon_value(element));
    }
    case ELEMENT_TYPE_SLIDER: {
        auto* slider = reinterpret_cast<const ELEMENT_SLIDER*>(element);
        PIXPOINT offset = session.slider_offset(element);
        return "x " + variable_of(slider->source_var_x) + ", y " + variable_of(slider->source_var_y) + ", offset " +
               std::to_string(offset.x) + "," + std::to_string(offset.y);
    }
    case ELEMENT_TYPE_STRING: {
        auto* string = reinterpret_cast<const ELEMENT_STRING*>(element);
        return variable_of(string->source_var_1) + ", text \"" + session.text(element) + "\"";
    }
    default:
        return {};
    }
}

const char* type_name(uint32_t type) {
    switch (type) {
    case ELEMENT_TYPE_STATIC_IMAGE: return "static";
    case ELEMENT_TYPE_STRING: return "string";
    case ELEMENT_TYPE_SLIDER: return "slider";
    case ELEMENT_TYPE_ICON: return "icon";
    default: return "unknown";
    }
}

} // namespace

std::string element_listing(const bench::GaugeSession& session) {
    std::string text = "index  type    resource  position   flags       after the last update\n";
    int index = 0;
    for (const ELEMENT_HEADER* element : session.elements()) {
        char line[128];
        std::string position = std::to_string(element->position.x) + "," + std::to_string(element->position.y);
        std::snprintf(line, sizeof line, "%5d  %-6s  %8d  %-9s  0x%08X  ", index++, type_name(element->element_type),
                      static_cast<int>(element->resource_id), position.c_str(),
                      static_cast<unsigned>(element->image_flags));
        text += line + details(session, element) + "\n";
    }
    return text;
}

} // namespace gaugebench
