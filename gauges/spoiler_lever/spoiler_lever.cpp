// Brenlow: the spoiler lever. The handle slides in its slot at the height of
// host variable 325 (0 top .. 16383 bottom); a click or drag anywhere on the
// gauge sends the handle position that the pointer's height gives.
#include "brenlow_resources.h"

#include <bit>
#include <cmath>

#include "framework/host_ids.h"
#include "framework/host_image.h"
#include "framework/module.h"
#include "framework/numeric.h"
#include "framework/standard_routines_610.h"

namespace {

extern GAUGEHDR spoiler_gauge_header;
extern ELEMENT_HEADER* spoiler_element_list[];
extern MOUSERECT spoiler_mouse_rect[];
extern ELEMENT_STATIC_IMAGE spoiler_slot_background;

using routines = standard_routines_610<spoiler_gauge_header, spoiler_element_list, spoiler_mouse_rect>;

constexpr double handle_position_max = 16383.0;
constexpr int32_t handle_position_top = 0;
constexpr int32_t handle_position_bottom = 16383;

// 188 pixels of travel over the whole position range: the double nearest to
// 188/16383, stored by its bits so no compiler can round it differently.
constexpr double spoiler_y_scale = std::bit_cast<double>(uint64_t{0x3F87805E017805E0});
static_assert(spoiler_y_scale == 188.0 / 16383.0);

// The handle's Y value: host variable 325 bounded to 0..16384. The upper
// bound is 16384, so 16384 itself passes unchanged; fractions pass too.
// NaN, which the host could not turn into a slider offset, counts as 0: the
// lever's top, spoilers retracted. The result is the same in every rounding
// and denormal mode: it is one of the two bounds or `v` itself, and "below
// 0" is read from the bits, so a negative denormal is bounded also for a host
// that reads denormals as zero.
FLOAT64 GAUGE_CALL spoiler_lever_y_cb(MODULE_VAR* var) {
    double v = var->value;
    if (std::isnan(v)) return 0.0;
    if (v > 16384.0) return 16384.0;
    if (numeric::is_below_zero(v)) return 0.0;
    return v;
}

// Turns the pointer's height into a handle position: y 0 (top edge) gives 0,
// y = H (bottom edge) gives 16383, in between y * 16383 / H rounded up.
// x and the mouse flag do not matter: a click and each drag step are alike.
// The product is formed in 64 bits so no pointer position can overflow it.
int32_t GAUGE_CALL spoiler_mouse_cb(PIXPOINT* point, uint32_t /*mouse_flags*/) {
    int32_t height = installed_image_size(spoiler_slot_background)->y;
    int64_t product = (static_cast<int64_t>(height) - point->y) * 16383;
    int64_t t = numeric::truncate_saturating_i64(static_cast<double>(product) / height);
    int64_t p = 16383 - t;
    if (p > handle_position_bottom) p = handle_position_bottom;
    if (p < handle_position_top) p = handle_position_top;
    panel::trigger_key_event(host_event::spoiler_set_position, static_cast<uint32_t>(p));
    return 0;
}

FAILURE_RECORD spoiler_lever_failures[] = {
    {.failure_key = 0, .action = 0, .zero_word = 0},
};

ELEMENT_SLIDER spoiler_lever_slider = {
    .header = {.element_type = ELEMENT_TYPE_SLIDER,
               .resource_id = SPOILER_BITMAP_HANDLE,
               .position = {8, 1},
               .gauge_header = &spoiler_gauge_header,
               .next_list = nullptr,
               .failure_records = spoiler_lever_failures,
               .image_flags = IMAGE_USE_TRANSPARENCY | IMAGE_USE_ERASE},
    .source_var_x = {.id = 0},
    .callback_x = nullptr,
    .scale_x = 1.0,
    .source_var_y = {.id = host_var::spoiler_handle_position},
    .callback_y = spoiler_lever_y_cb,
    .scale_y = spoiler_y_scale,
};

ELEMENT_HEADER* spoiler_slot_background_next[] = {&spoiler_lever_slider.header, nullptr};

ELEMENT_STATIC_IMAGE spoiler_slot_background = {
    .header = {.element_type = ELEMENT_TYPE_STATIC_IMAGE,
               .resource_id = SPOILER_BITMAP_SLOT,
               .position = {0, 0},
               .gauge_header = &spoiler_gauge_header,
               .next_list = spoiler_slot_background_next,
               .failure_records = nullptr,
               .image_flags = IMAGE_USE_TRANSPARENCY},
};

ELEMENT_HEADER* spoiler_element_list[] = {&spoiler_slot_background.header, nullptr};

// Unlike the other gauges, the help id sits on the child, which covers the
// whole 82 x 227 background.
MOUSERECT spoiler_mouse_rect[] = {
    mouse_parent({0, 0, 0, 0}),
    mouse_child_function({0, 0, 82, 227}, CURSOR_HAND, MOUSE_LEFTSINGLE | MOUSE_LEFTDRAG, spoiler_mouse_cb, 0xA123),
    mouse_end_parent(),
    mouse_end_of_list(),
};

GAUGEHDR spoiler_gauge_header = gauge_header_610<routines>("Brenlow", 82);

} // namespace

GAUGESLINKAGE Linkage = module_linkage(spoiler_gauge_header);
