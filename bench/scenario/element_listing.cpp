#include "bench/scenario/element_listing.h"

#include <cstdio>

#include "bench/records/labels.h"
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

std::string flags_text(uint32_t flags) {
    static constexpr std::pair<uint32_t, const char*> names[] = {
        {MOUSE_LEFTSINGLE, "press"}, {MOUSE_LEFTDRAG, "drag"}, {MOUSE_DOWN_REPEAT, "repeat"}};
    std::string text;
    auto add = [&text](const std::string& word) {
        if (!text.empty()) text += '+';
        text += word;
    };
    for (const auto& [flag, name] : names) {
        if ((flags & flag) == 0) continue;
        add(name);
        flags &= ~flag;
    }
    if (flags != 0) add(hex(flags));
    return text.empty() ? "-" : text;
}

std::string click_text(const MOUSERECT& record) {
    if (record.rect_type != MOUSE_RECT_CHILD) return "-";
    if (record.mouse_function != nullptr) return "calls the mouse function";
    if (record.event_id != 0) return "sends event " + hex(record.event_id);
    return "nothing";
}

} // namespace

std::string gauge_line(const bench::GaugeSession& session) {
    const GAUGEHDR& gauge = *session.gauge();
    const PIXPOINT size = session.own_size();
    return bench::records::gauge_label(gauge.gauge_name != nullptr ? gauge.gauge_name : "") + ": version " +
           std::to_string(gauge.gauge_header_version) + ", " + std::to_string(size.x) + " x " + std::to_string(size.y) +
           " pixels, " + counted(session.elements().size(), "element", "elements") + ", " +
           counted(session.mouse_areas().size(), "mouse area", "mouse areas") + "\n";
}

std::string mouse_area_listing(const bench::GaugeSession& session) {
    const std::vector<bench::MouseAreaRecord> areas = session.mouse_areas();
    if (areas.empty()) return "(no mouse areas)\n";
    std::string text = "record                     box (x,y w x h)   flags              cursor  help    a click\n";
    for (const bench::MouseAreaRecord& area : areas) {
        char line[160];
        const std::string label = bench::records::mouse_record_label(area.index, area.record.rect_type);
        const std::string box = std::to_string(area.box.x) + "," + std::to_string(area.box.y) + " " +
                                std::to_string(area.box.width) + " x " + std::to_string(area.box.height);
        std::snprintf(line, sizeof line, "%-25s  %-16s  %-17s  %6d  0x%04X  ", label.c_str(), box.c_str(),
                      flags_text(area.record.mouse_flags).c_str(), static_cast<int>(area.record.cursor),
                      static_cast<unsigned>(area.record.help_id));
        text += line + click_text(area.record) + "\n";
    }
    return text;
}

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
