// Mouse areas: built from a gauge's bracketed table, switched on and off,
// and the dispatch of presses, drags, repeats and hovering to them.
#include <algorithm>
#include <climits>

#include "bench/host/host_state.h"
#include "bench/records/labels.h"

namespace bench::detail {
namespace {

bool holds(const MOUSE_BOX& box, PIXPOINT p) {
    return p.x >= box.x && int64_t{p.x} < int64_t{box.x} + box.width && p.y >= box.y &&
           int64_t{p.y} < int64_t{box.y} + box.height;
}

int depth(const MouseAreas& areas, int i) {
    int d = 0;
    for (int p = areas.areas[i].parent; p >= 0; p = areas.areas[p].parent) ++d;
    return d;
}

uint32_t nearest_help(const MouseAreas& areas, int i) {
    for (; i >= 0; i = areas.areas[i].parent) {
        if (areas.areas[i].record.help_id != 0) return areas.areas[i].record.help_id;
    }
    return 0;
}

} // namespace

void install_mouse(Host::State& state, MOUSERECT* table, GAUGEHDR* gauge, const PIXPOINT* size) {
    const Module* module = state.module_holding(gauge, sizeof *gauge);
    if (module == nullptr) throw Error("mouse_list_install was called with a gauge header outside every attached module.");
    const records::MouseTable walked = walk_mouse(*module, table, *gauge);
    MouseAreas built;
    built.table = table;
    built.gauge = gauge;
    const std::vector<MOUSE_BOX> boxes = walked.gauge_boxes(*size);
    std::vector<int> area_of_record(walked.records.size(), -1);
    for (size_t i = 0; i < walked.records.size(); ++i) {
        const MOUSERECT& record = walked.records[i]; // a checked copy: the host acts on what it checked
        if (record.rect_type != MOUSE_RECT_PARENT && record.rect_type != MOUSE_RECT_CHILD) continue;
        MouseArea area;
        area.table_index = i;
        area.record = record;
        area.parent = walked.parents[i] >= 0 ? area_of_record[walked.parents[i]] : -1;
        area.child = record.rect_type == MOUSE_RECT_CHILD;
        area.box = boxes[i];
        area_of_record[i] = static_cast<int>(built.areas.size());
        built.areas.push_back(area);
    }
    state.mouse[gauge] = std::move(built);
}

void register_mouse(Host::State& state, MOUSERECT* table, GAUGEHDR* gauge, bool on) {
    auto it = state.mouse.find(gauge);
    if (it == state.mouse.end() || it->second.table != table) {
        throw Error(std::string(on ? "mouse_list_register" : "mouse_list_unregister") +
                    " was called with a table that mouse_list_install has not built for " + gauge_label(*gauge) + ".");
    }
    it->second.registered = on;
}

const MouseAreas* live_mouse(const Host::State& state, const GAUGEHDR* gauge) {
    auto it = state.mouse.find(gauge);
    return it != state.mouse.end() && it->second.registered ? &it->second : nullptr;
}

int area_for(const MouseAreas& areas, PIXPOINT point, uint32_t flag) {
    for (size_t i = 0; i < areas.areas.size(); ++i) {
        const MouseArea& a = areas.areas[i];
        if (a.child && (a.record.mouse_flags & flag) != 0 && holds(a.box, point)) return static_cast<int>(i);
    }
    return -1;
}

void dispatch(Host::State& state, const MouseAreas& areas, int area, PIXPOINT point, uint32_t flag) {
    const MouseArea& a = areas.areas[area];
    if (a.record.mouse_function != nullptr) {
        state.record("mouse_function", {static_cast<uint32_t>(point.x), static_cast<uint32_t>(point.y), flag}, true);
        PIXPOINT copy = point; // the function gets the host's copy
        call_module(state.module_calls, state.faults, reinterpret_cast<const void*>(a.record.mouse_function),
                    [&] {
                        return "the mouse function of " + records::mouse_record_label(a.table_index, a.record.rect_type) +
                               " of " + gauge_label(*areas.gauge);
                    },
                    [&] { a.record.mouse_function(&copy, flag); });
    } else if (a.record.event_id != 0) {
        state.send_event(a.record.event_id, 0, records::mouse_record_label(a.table_index, a.record.rect_type));
    }
}

HoverInfo hover_at(const MouseAreas& areas, PIXPOINT point) {
    HoverInfo info;
    int innermost = -1;
    for (size_t i = 0; i < areas.areas.size(); ++i) {
        const MouseArea& a = areas.areas[i];
        if (!holds(a.box, point)) continue;
        if (a.child) {
            info.over_child = true;
            info.cursor = a.record.cursor;
            info.help_id = nearest_help(areas, static_cast<int>(i));
            return info;
        }
        if (innermost < 0 || depth(areas, static_cast<int>(i)) > depth(areas, innermost)) innermost = static_cast<int>(i);
    }
    info.help_id = nearest_help(areas, innermost);
    return info;
}

} // namespace bench::detail
