// Flaps: a flaps lever with five detents. The handle slides down its slot to
// the detent the host's flaps handle index names (0 up .. 4 fully down); the
// display above it shows that detent's flap angle in degrees; a click or a
// drag on the slot asks the host for the detent nearest the pointer.
#include "flaps_resources.h"

#include "framework/host_image.h"
#include "framework/module.h"
#include "framework/numeric.h"
#include "framework/standard_routines_610.h"

namespace {

// This example's own numbers. A real gauge takes the simulator's numbers for
// its variables and events from the host's list (framework/host_ids.h).
constexpr uint32_t flaps_handle_index_var = 560; // 0 (up) .. 4 (fully down)
constexpr uint32_t flaps_set_event = 0x10502;    // value: the detent 0..4

constexpr int32_t detent_last = 4;
constexpr int32_t flap_degrees[detent_last + 1] = {0, 1, 5, 15, 30};

// The handle's top edge at detent 0, and its travel per detent, in pixels.
constexpr int32_t handle_top = 30;
constexpr int32_t detent_pixels = 28;
constexpr int32_t handle_half_height = 8;

extern GAUGEHDR flaps_gauge_header;
extern ELEMENT_HEADER* flaps_element_list[];
extern MOUSERECT flaps_mouse_rect[];
extern ELEMENT_STRING flaps_angle_display;

using routines = standard_routines_610<flaps_gauge_header, flaps_element_list, flaps_mouse_rect>;

int32_t bounded_detent(double value) {
    if (!(value > 0.0)) return 0; // NaN and negatives: up
    if (value > detent_last) return detent_last;
    return static_cast<int32_t>(value + 0.5);
}

// The handle's Y value: the host's index bounded to the lever's detents.
FLOAT64 GAUGE_CALL flaps_handle_y_cb(MODULE_VAR* var) { return bounded_detent(var->value); }

// The display: the detent's flap angle, "0" to "30".
FLOAT64 GAUGE_CALL flaps_angle_cb(FLOAT64 value) {
    const int32_t detent = bounded_detent(value);
    numeric::format_int(flaps_angle_display.text_buffer, size_t{flaps_angle_display.char_count} + 1, "",
                        flap_degrees[detent], 1);
    return value;
}

// The detent whose handle centre lies nearest the pointer's height; a click
// and each step of a drag are alike. A drag goes on outside the area, to any
// height, so the height is bounded to the slot before any arithmetic.
int32_t GAUGE_CALL flaps_mouse_cb(PIXPOINT* point, uint32_t /*mouse_flags*/) {
    constexpr int32_t lowest = handle_top + handle_half_height;
    constexpr int32_t highest = lowest + detent_last * detent_pixels;
    const int32_t y = point->y < lowest ? lowest : point->y > highest ? highest : point->y;
    const int32_t detent = (y - lowest + detent_pixels / 2) / detent_pixels;
    panel::trigger_key_event(flaps_set_event, static_cast<uint32_t>(detent));
    return 0;
}

ELEMENT_SLIDER flaps_handle = {
    .header = {.element_type = ELEMENT_TYPE_SLIDER,
               .resource_id = FLAPS_BITMAP_HANDLE,
               .position = {12, handle_top},
               .gauge_header = &flaps_gauge_header,
               .image_flags = IMAGE_USE_TRANSPARENCY | IMAGE_USE_ERASE},
    .source_var_x = {.id = 0},
    .scale_x = 1.0,
    .source_var_y = {.id = flaps_handle_index_var},
    .callback_y = flaps_handle_y_cb,
    .scale_y = detent_pixels,
};

ELEMENT_STRING flaps_angle_display = {
    .header = {.element_type = ELEMENT_TYPE_STRING,
               .resource_id = -1,
               .position = {8, 6},
               .gauge_header = &flaps_gauge_header,
               .image_flags = IMAGE_USE_ERASE},
    .source_var_1 = {.id = flaps_handle_index_var},
    .source_var_2 = {.id = 0},
    .source_var_3 = {.id = 0},
    .callback = flaps_angle_cb,
    .box_size = {48, 18},
    .text_colour = 0x0000FF00,
    .background_colour = 0x00000000,
    .highlight_colour = 0x00000000,
    .font_face = "DSEG7 Classic",
    .font_weight = 400,
    .char_set = 1,
    .text_format = GAUGE_DT_CENTER | GAUGE_DT_VCENTER | GAUGE_DT_SINGLELINE,
    .char_count = 2,
};

ELEMENT_HEADER* flaps_panel_next[] = {&flaps_handle.header, &flaps_angle_display.header, nullptr};

ELEMENT_STATIC_IMAGE flaps_panel = {
    .header = {.element_type = ELEMENT_TYPE_STATIC_IMAGE,
               .resource_id = FLAPS_BITMAP_PANEL,
               .position = {0, 0},
               .gauge_header = &flaps_gauge_header,
               .next_list = flaps_panel_next,
               .image_flags = IMAGE_USE_TRANSPARENCY},
};

ELEMENT_HEADER* flaps_element_list[] = {&flaps_panel.header, nullptr};

// One drag area over the slot, below the display.
MOUSERECT flaps_mouse_rect[] = {
    mouse_parent({0, 0, 0, 0}),
    mouse_child_function({0, handle_top, 64, 130}, CURSOR_HAND, MOUSE_LEFTSINGLE | MOUSE_LEFTDRAG, flaps_mouse_cb),
    mouse_end_parent(),
    mouse_end_of_list(),
};

GAUGEHDR flaps_gauge_header = gauge_header_610<routines>("Flaps", 64);

} // namespace

GAUGESLINKAGE Linkage = module_linkage(flaps_gauge_header);
