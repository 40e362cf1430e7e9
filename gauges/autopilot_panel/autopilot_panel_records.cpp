// The autopilot panel's static records: element tree, failure list, host
// variables, lamp table, mouse areas, gauge header and module record. All are
// constant-initialised (constinit): nothing here is built at run time. The
// host fills the host-owned fields at install; the module itself writes only
// the hidden bit of the ten lamps (ap_update).
#include "autopilot_panel.h"
#include "quellan_resources.h"

#include "framework/host_ids.h"
#include "framework/standard_routines_610.h"

namespace {

using routines = standard_routines_610<ap_gauge_header, ap_element_list, ap_mouse_rects>;

// Shared by the five displays and the ten lamps: while host failure 20 is
// active the host applies its action 3 to them. The legends have no list.
constinit FAILURE_RECORD ap_failures[] = {
    {.failure_key = 20, .action = 3, .zero_word = 0},
    {.failure_key = 0, .action = 0, .zero_word = 0},
};

// ---------------------------------------------------------------------------
// Buttons. Each button has a white legend, always drawn, and a green lamp of
// the same size at the same place, drawn after it and hidden by ap_update
// while the button's mode is off.

constexpr ELEMENT_ICON ap_button_icon(int32_t resource_id, PIXPOINT position, uint32_t image_flags,
                                      FAILURE_RECORD* failure_records) {
    return {
        .header = {.element_type = ELEMENT_TYPE_ICON,
                   .resource_id = resource_id,
                   .position = position,
                   .gauge_header = &ap_gauge_header,
                   .next_list = nullptr,
                   .failure_records = failure_records,
                   .image_flags = image_flags,
                   .asi_flags = 0},
        .source_var = {.id = 0},
        .callback = nullptr,
        .icon_count = 1,
    };
}

// Legend of button k (quellan_resources.h), no failure reaction.
constexpr ELEMENT_ICON ap_legend(int32_t resource_id, PIXPOINT position) {
    return ap_button_icon(resource_id, position, IMAGE_USE_TRANSPARENCY | IMAGE_USE_ERASE | IMAGE_HOST_OPTION_BIT14,
                          nullptr);
}

// Lamp of button k (quellan_resources.h); the hidden bit is clear in the static record.
constexpr ELEMENT_ICON ap_lamp(int32_t resource_id, PIXPOINT position) {
    return ap_button_icon(resource_id, position, IMAGE_USE_TRANSPARENCY | IMAGE_USE_ERASE | IMAGE_USE_BRIGHT,
                          ap_failures);
}

constinit ELEMENT_ICON ap_legend_ap = ap_legend(AP_BITMAP_LEGEND_AP, {34, 146});
constinit ELEMENT_ICON ap_lamp_ap = ap_lamp(AP_BITMAP_LAMP_AP, {34, 146});
constinit ELEMENT_ICON ap_legend_app = ap_legend(AP_BITMAP_LEGEND_APP, {79, 146});
constinit ELEMENT_ICON ap_lamp_app = ap_lamp(AP_BITMAP_LAMP_APP, {79, 146});
constinit ELEMENT_ICON ap_legend_nav = ap_legend(AP_BITMAP_LEGEND_NAV, {125, 146});
constinit ELEMENT_ICON ap_lamp_nav = ap_lamp(AP_BITMAP_LAMP_NAV, {125, 146});
constinit ELEMENT_ICON ap_legend_hdg = ap_legend(AP_BITMAP_LEGEND_HDG, {171, 146});
constinit ELEMENT_ICON ap_lamp_hdg = ap_lamp(AP_BITMAP_LAMP_HDG, {171, 146});
constinit ELEMENT_ICON ap_legend_mch = ap_legend(AP_BITMAP_LEGEND_MCH, {216, 146});
constinit ELEMENT_ICON ap_lamp_mch = ap_lamp(AP_BITMAP_LAMP_MCH, {216, 146});
constinit ELEMENT_ICON ap_legend_fd = ap_legend(AP_BITMAP_LEGEND_FD, {34, 186});
constinit ELEMENT_ICON ap_lamp_fd = ap_lamp(AP_BITMAP_LAMP_FD, {34, 186});
constinit ELEMENT_ICON ap_legend_yd = ap_legend(AP_BITMAP_LEGEND_YD, {79, 186});
constinit ELEMENT_ICON ap_lamp_yd = ap_lamp(AP_BITMAP_LAMP_YD, {79, 186});
constinit ELEMENT_ICON ap_legend_bc = ap_legend(AP_BITMAP_LEGEND_BC, {125, 186});
constinit ELEMENT_ICON ap_lamp_bc = ap_lamp(AP_BITMAP_LAMP_BC, {125, 186});
constinit ELEMENT_ICON ap_legend_alt = ap_legend(AP_BITMAP_LEGEND_ALT, {171, 186});
constinit ELEMENT_ICON ap_lamp_alt = ap_lamp(AP_BITMAP_LAMP_ALT, {171, 186});
constinit ELEMENT_ICON ap_legend_spd = ap_legend(AP_BITMAP_LEGEND_SPD, {216, 186});
constinit ELEMENT_ICON ap_lamp_spd = ap_lamp(AP_BITMAP_LAMP_SPD, {216, 186});

// Each lamp follows its legend, so its green letters cover the white ones.
constinit ELEMENT_HEADER* ap_button_list[] = {
    &ap_legend_ap.header,  &ap_lamp_ap.header,  &ap_legend_app.header, &ap_lamp_app.header,
    &ap_legend_nav.header, &ap_lamp_nav.header, &ap_legend_hdg.header, &ap_lamp_hdg.header,
    &ap_legend_mch.header, &ap_lamp_mch.header, &ap_legend_fd.header,  &ap_lamp_fd.header,
    &ap_legend_yd.header,  &ap_lamp_yd.header,  &ap_legend_bc.header,  &ap_lamp_bc.header,
    &ap_legend_alt.header, &ap_lamp_alt.header, &ap_legend_spd.header, &ap_lamp_spd.header,
    nullptr,
};

// ---------------------------------------------------------------------------
// Displays: red "Quartz" digits on black, centred on one line in their box.

// What tells one display from another.
struct ap_display_values {
    PIXPOINT position;
    uint32_t source_var;
    PSTRING_CALLBACK callback;
    PIXPOINT box_size;
    uint32_t char_count;
    uint32_t asi_flags = 0;
    ELEMENT_HEADER** next_list = nullptr;
};

constexpr ELEMENT_STRING ap_display(const ap_display_values& d) {
    return {
        .header = {.element_type = ELEMENT_TYPE_STRING,
                   .resource_id = -1,
                   .position = d.position,
                   .gauge_header = &ap_gauge_header,
                   .next_list = d.next_list,
                   .failure_records = ap_failures,
                   .image_flags = IMAGE_USE_ERASE | IMAGE_USE_BRIGHT,
                   .asi_flags = d.asi_flags},
        .source_var_1 = {.id = d.source_var},
        .source_var_2 = {.id = 0},
        .source_var_3 = {.id = 0},
        .callback = d.callback,
        .text_buffer = nullptr,
        .box_size = d.box_size,
        .text_colour = 0x000000FF,
        .background_colour = 0x00000000,
        .highlight_colour = 0x005C5C5C,
        .font_face = "Quartz",
        .font_weight = 400,
        .char_set = 1,
        .text_format = GAUGE_DT_CENTER | GAUGE_DT_VCENTER | GAUGE_DT_SINGLELINE,
        .char_count = d.char_count,
    };
}

} // namespace

constinit ELEMENT_STRING ap_course_display = ap_display({
    .position = {51, 22},
    .source_var = host_var::ap_course_setting,
    .callback = ap_course_cb,
    .box_size = {40, 30},
    .char_count = 3,
    .next_list = ap_button_list,
});

constinit ELEMENT_STRING ap_heading_display = ap_display({
    .position = {120, 22},
    .source_var = host_var::ap_heading_setting,
    .callback = ap_heading_cb,
    .box_size = {40, 30},
    .char_count = 3,
    .asi_flags = ASI_HEADING_MANUALLY_TUNABLE,
});

// Its source variable is the Mach setting; in airspeed mode the callback
// reads the airspeed setting itself (ap_ias_set_var).
constinit ELEMENT_STRING ap_ias_mach_display = ap_display({
    .position = {193, 22},
    .source_var = host_var::ap_mach_setting,
    .callback = ap_ias_mach_cb,
    .box_size = {40, 30},
    .char_count = 3,
});

constinit ELEMENT_STRING ap_altitude_display = ap_display({
    .position = {51, 77},
    .source_var = host_var::ap_altitude_setting,
    .callback = ap_altitude_cb,
    .box_size = {70, 30},
    .char_count = 5,
    .asi_flags = ASI_ALT_MANUALLY_TUNABLE,
});

constinit ELEMENT_STRING ap_vspeed_display = ap_display({
    .position = {160, 77},
    .source_var = host_var::ap_vertical_speed_setting,
    .callback = ap_vspeed_cb,
    .box_size = {70, 30},
    .char_count = 5,
});

namespace {

constinit ELEMENT_HEADER* ap_display_list[] = {
    &ap_course_display.header, &ap_heading_display.header, &ap_ias_mach_display.header,
    &ap_altitude_display.header, &ap_vspeed_display.header, nullptr,
};

// ---------------------------------------------------------------------------
// The panel face, root of the tree (285 x 240).

constinit ELEMENT_STATIC_IMAGE ap_background = {
    .header = {.element_type = ELEMENT_TYPE_STATIC_IMAGE,
               .resource_id = AP_BITMAP_FACE,
               .position = {0, 0},
               .gauge_header = &ap_gauge_header,
               .next_list = ap_display_list,
               .failure_records = nullptr,
               .image_flags = IMAGE_USE_TRANSPARENCY,
               .asi_flags = 0},
    .image_reference = nullptr,
};

} // namespace

constinit ELEMENT_HEADER* ap_element_list[] = {&ap_background.header, nullptr};

// ---------------------------------------------------------------------------
// Host variables the functions refresh with lookup_var.

constinit MODULE_VAR ap_ias_set_var = {.id = host_var::ap_airspeed_setting};
constinit MODULE_VAR ap_fd_gate_var = {.id = host_var::ap_fd_gate};

constinit MODULE_VAR ap_lamp_vars[ap_lamp_count] = {
    {.id = host_var::ap_lamp_ap},  {.id = host_var::ap_lamp_app}, {.id = host_var::ap_lamp_nav},
    {.id = host_var::ap_lamp_hdg}, {.id = host_var::ap_lamp_mch}, {.id = host_var::ap_lamp_fd},
    {.id = host_var::ap_lamp_yd},  {.id = host_var::ap_lamp_bc},  {.id = host_var::ap_lamp_alt},
    {.id = host_var::ap_lamp_spd},
};

// MCH comes before SPD, so when both are lit the update ends in airspeed mode.
constinit const ap_lamp_row ap_lamp_table[ap_lamp_count] = {
    {.var = &ap_lamp_vars[0], .lamp = &ap_lamp_ap, .mode_effect = ap_mode_unchanged},
    {.var = &ap_lamp_vars[1], .lamp = &ap_lamp_app, .mode_effect = ap_mode_unchanged},
    {.var = &ap_lamp_vars[2], .lamp = &ap_lamp_nav, .mode_effect = ap_mode_unchanged},
    {.var = &ap_lamp_vars[3], .lamp = &ap_lamp_hdg, .mode_effect = ap_mode_unchanged},
    {.var = &ap_lamp_vars[4], .lamp = &ap_lamp_mch, .mode_effect = ap_mode_selects_mach},
    {.var = &ap_lamp_vars[5], .lamp = &ap_lamp_fd, .mode_effect = ap_mode_unchanged},
    {.var = &ap_lamp_vars[6], .lamp = &ap_lamp_yd, .mode_effect = ap_mode_unchanged},
    {.var = &ap_lamp_vars[7], .lamp = &ap_lamp_bc, .mode_effect = ap_mode_unchanged},
    {.var = &ap_lamp_vars[8], .lamp = &ap_lamp_alt, .mode_effect = ap_mode_unchanged},
    {.var = &ap_lamp_vars[9], .lamp = &ap_lamp_spd, .mode_effect = ap_mode_selects_airspeed},
};

// ---------------------------------------------------------------------------
// Mouse areas: the whole gauge, then fifteen groups. A display group's left
// half steps its setting down and its right half up, repeating while held;
// a button group is its cap, one event per press. The IAS / MACH halves pick
// their event by the mode and the FD button is gated, so those call the
// gauge; the host sends every other event itself.

namespace {

constexpr uint32_t ap_knob_flags = MOUSE_LEFTSINGLE | MOUSE_DOWN_REPEAT;
constexpr uint32_t ap_button_flags = MOUSE_LEFTSINGLE;

} // namespace

constinit MOUSERECT ap_mouse_rects[] = {
    mouse_parent({0, 0, 0, 0}),

    // COURSE
    mouse_parent({50, 20, 40, 46}, 0xAD86),
    mouse_child_event({0, 0, 20, 46}, CURSOR_DOWNARROW, ap_knob_flags, host_event::ap_course_dec),
    mouse_child_event({20, 0, 20, 46}, CURSOR_UPARROW, ap_knob_flags, host_event::ap_course_inc),
    mouse_end_parent(),
    // HEADING
    mouse_parent({120, 20, 40, 46}, 0xAD88),
    mouse_child_event({0, 0, 20, 46}, CURSOR_DOWNARROW, ap_knob_flags, host_event::ap_heading_dec),
    mouse_child_event({20, 0, 20, 46}, CURSOR_UPARROW, ap_knob_flags, host_event::ap_heading_inc),
    mouse_end_parent(),
    // IAS / MACH
    mouse_parent({192, 20, 40, 46}, 0xAD8F),
    mouse_child_function({0, 0, 20, 46}, CURSOR_DOWNARROW, ap_knob_flags, ap_speed_dec_mouse),
    mouse_child_function({20, 0, 20, 46}, CURSOR_UPARROW, ap_knob_flags, ap_speed_inc_mouse),
    mouse_end_parent(),
    // ALTITUDE
    mouse_parent({51, 78, 74, 46}, 0xAD8D),
    mouse_child_event({0, 0, 37, 46}, CURSOR_DOWNARROW, ap_knob_flags, host_event::ap_altitude_dec),
    mouse_child_event({37, 0, 37, 46}, CURSOR_UPARROW, ap_knob_flags, host_event::ap_altitude_inc),
    mouse_end_parent(),
    // V / SPEED
    mouse_parent({160, 78, 74, 46}, 0xAD8B),
    mouse_child_event({0, 0, 37, 46}, CURSOR_DOWNARROW, ap_knob_flags, host_event::ap_vertical_speed_dec),
    mouse_child_event({37, 0, 37, 46}, CURSOR_UPARROW, ap_knob_flags, host_event::ap_vertical_speed_inc),
    mouse_end_parent(),

    // Upper row: AP, APP, NAV, HDG, MCH
    mouse_parent({33, 136, 35, 35}, 0xA121),
    mouse_child_event({0, 0, 35, 35}, CURSOR_HAND, ap_button_flags, host_event::ap_button_ap),
    mouse_end_parent(),
    mouse_parent({78, 136, 35, 35}, 0xAD83),
    mouse_child_event({0, 0, 35, 35}, CURSOR_HAND, ap_button_flags, host_event::ap_button_app),
    mouse_end_parent(),
    mouse_parent({124, 136, 35, 35}, 0xAD85),
    mouse_child_event({0, 0, 35, 35}, CURSOR_HAND, ap_button_flags, host_event::ap_button_nav),
    mouse_end_parent(),
    mouse_parent({170, 136, 35, 35}, 0xAD87),
    mouse_child_event({0, 0, 35, 35}, CURSOR_HAND, ap_button_flags, host_event::ap_button_hdg),
    mouse_end_parent(),
    mouse_parent({215, 136, 35, 35}, 0xAD92),
    mouse_child_event({0, 0, 35, 35}, CURSOR_HAND, ap_button_flags, host_event::ap_button_mch),
    mouse_end_parent(),

    // Lower row: FD, Y/D, BC, ALT, SPD
    mouse_parent({33, 177, 35, 35}, 0xAD90),
    mouse_child_function({0, 0, 35, 35}, CURSOR_HAND, ap_button_flags, ap_fd_mouse),
    mouse_end_parent(),
    mouse_parent({78, 177, 35, 35}, 0xA42D),
    mouse_child_event({0, 0, 35, 35}, CURSOR_HAND, ap_button_flags, host_event::ap_button_yd),
    mouse_end_parent(),
    mouse_parent({125, 177, 35, 35}, 0xAD82),
    mouse_child_event({0, 0, 35, 35}, CURSOR_HAND, ap_button_flags, host_event::ap_button_bc),
    mouse_end_parent(),
    mouse_parent({170, 177, 35, 35}, 0xAD8C),
    mouse_child_event({0, 0, 35, 35}, CURSOR_HAND, ap_button_flags, host_event::ap_button_alt),
    mouse_end_parent(),
    mouse_parent({215, 177, 35, 35}, 0xAD8E),
    mouse_child_event({0, 0, 35, 35}, CURSOR_HAND, ap_button_flags, host_event::ap_button_spd),
    mouse_end_parent(),

    mouse_end_parent(),
    mouse_end_of_list(),
};
static_assert(sizeof(ap_mouse_rects) / sizeof(ap_mouse_rects[0]) == 53, "the panel has 53 mouse-area records");

// ---------------------------------------------------------------------------
// Gauge header and module record.

constinit GAUGEHDR ap_gauge_header = gauge_header_610<routines>("Quellan", 100, ap_update);

constinit GAUGESLINKAGE Linkage = module_linkage(ap_gauge_header);
