// element_list_update: source variables, callbacks, icon values, slider
// offsets and the failure actions that change them.
#include <algorithm>
#include <cmath>

#include "bench/host/host_state.h"
#include "bench/records/layout.h"

namespace bench::detail {
namespace {

struct Actions {
    bool freeze = false;
    bool value_zero = false;
};

Actions active_actions(const Host::State& state, const ElementState& element) {
    Actions actions;
    for (const FAILURE_RECORD& f : element.failures) {
        if (state.failures.count(f.failure_key) == 0) continue;
        actions.freeze |= f.action == failure_freeze;
        actions.value_zero |= f.action == failure_value_zero;
    }
    return actions;
}

// The value of one driven quantity: the callback's result, else the
// variable's value, else 0 when there is neither.
// `axis` ("X ", "Y " or "") and `label` name the callback in a report.
double driven_value(Host::State& state, MODULE_VAR& var, PMODULE_VAR_CALLBACK callback, bool zero, const char* axis,
                   const std::string& label) {
    if (var.id != 0) state.refresh_var(var, zero);
    if (callback != nullptr) {
        double value = 0.0;
        call_module(state.module_calls, state.faults, reinterpret_cast<const void*>(callback),
                    [&] { return "the " + std::string(axis) + "callback of " + label; },
                    [&] { value = callback(&var); });
        return value;
    }
    return var.id != 0 ? var.value : 0.0;
}

void update_icon(Host::State& state, ElementState& element, const Actions& actions) {
    auto* icon = reinterpret_cast<ELEMENT_ICON*>(element.element);
    element.value = driven_value(state, icon->source_var, icon->callback, actions.value_zero, "", element.label);
    element.shown = icon_value_shows(element.value);
}

void update_slider(Host::State& state, ElementState& element, const Actions& actions) {
    auto* slider = reinterpret_cast<ELEMENT_SLIDER*>(element.element);
    const double x = driven_value(state, slider->source_var_x, slider->callback_x, actions.value_zero, "X ", element.label);
    const double y = driven_value(state, slider->source_var_y, slider->callback_y, actions.value_zero, "Y ", element.label);
    element.offset = {slider_pixels(x, slider->scale_x), slider_pixels(y, slider->scale_y)};
    element.element->offset = element.offset;
}

void update_string(Host::State& state, ElementState& element, const Actions& actions) {
    auto* string = reinterpret_cast<ELEMENT_STRING*>(element.element);
    for (MODULE_VAR* var : records::source_vars(*element.element)) {
        if (var->id != 0) state.refresh_var(*var, actions.value_zero);
    }
    if (string->callback != nullptr) {
        call_module(state.module_calls, state.faults, reinterpret_cast<const void*>(string->callback),
                    [&] { return "the callback of " + element.label; },
                    [&] { string->callback(string->source_var_1.value); });
    }
}

struct BusyGuard {
    InstalledTree& tree;
    explicit BusyGuard(InstalledTree& t) : tree(t) { tree.busy = true; }
    ~BusyGuard() { tree.busy = false; }
};

} // namespace

int32_t slider_pixels(double value, double scale) {
    constexpr double limit = 1'000'000.0;
    const double pixels = value * scale;
    if (std::isnan(pixels)) return 0;
    return static_cast<int32_t>(std::round(std::clamp(pixels, -limit, limit)));
}

bool icon_value_shows(double value) { return value > -1.0 && value < 1.0; } // false for NaN

void update_tree(Host::State& state, InstalledTree& tree) {
    BusyGuard busy(tree);
    for (ElementState& element : tree.elements) {
        const Actions actions = active_actions(state, element);
        if (actions.freeze) continue;
        switch (element.element->element_type) {
        case ELEMENT_TYPE_ICON: update_icon(state, element, actions); break;
        case ELEMENT_TYPE_SLIDER: update_slider(state, element, actions); break;
        case ELEMENT_TYPE_STRING: update_string(state, element, actions); break;
        default: break;
        }
    }
}

} // namespace bench::detail
