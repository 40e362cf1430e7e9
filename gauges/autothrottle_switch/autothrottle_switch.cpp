// Dravon: the autothrottle arm switch. A two-position toggle drawn with its
// lever up while host variable 123 says "armed"; a left click inside the
// switch makes the host send the toggle event. The only code is the icon's
// callback; the host does the rest from the records.
#include "dravon_resources.h"

#include "framework/host_ids.h"
#include "framework/module.h"
#include "framework/numeric.h"
#include "framework/standard_routines_610.h"

namespace {

extern GAUGEHDR autothrottle_gauge_header;
extern ELEMENT_HEADER* autothrottle_element_list[];
extern MOUSERECT autothrottle_mouse_rect[];

using routines = standard_routines_610<autothrottle_gauge_header, autothrottle_element_list, autothrottle_mouse_rect>;

// The up-lever picture shows (0.0) while armed and hides (-1.0) otherwise;
// only an exact 0.0, negative zero included, counts as not armed, also for a
// host that reads denormals as zero.
FLOAT64 GAUGE_CALL autothrottle_switch_cb(MODULE_VAR* var) { return numeric::is_zero(var->value) ? -1.0 : 0.0; }

FAILURE_RECORD autothrottle_failures[] = {
    {.failure_key = 1, .action = 2, .zero_word = 0},
    {.failure_key = 0, .action = 0, .zero_word = 0},
};

ELEMENT_ICON autothrottle_switch_up_icon = {
    .header = {.element_type = ELEMENT_TYPE_ICON,
               .resource_id = AUTOTHROTTLE_BITMAP_SWITCH_UP,
               .position = {0, 0},
               .gauge_header = &autothrottle_gauge_header,
               .next_list = nullptr,
               .failure_records = nullptr,
               .image_flags = IMAGE_USE_TRANSPARENCY | IMAGE_USE_ERASE | IMAGE_USE_BRIGHT},
    .source_var = {.id = host_var::autothrottle_armed},
    .callback = autothrottle_switch_cb,
    .icon_count = 1,
};

ELEMENT_HEADER* autothrottle_switch_background_next[] = {&autothrottle_switch_up_icon.header, nullptr};

ELEMENT_STATIC_IMAGE autothrottle_switch_background = {
    .header = {.element_type = ELEMENT_TYPE_STATIC_IMAGE,
               .resource_id = AUTOTHROTTLE_BITMAP_SWITCH_DOWN,
               .position = {0, 0},
               .gauge_header = &autothrottle_gauge_header,
               .next_list = autothrottle_switch_background_next,
               .failure_records = autothrottle_failures,
               .image_flags = IMAGE_USE_TRANSPARENCY},
};

ELEMENT_HEADER* autothrottle_element_list[] = {&autothrottle_switch_background.header, nullptr};

// The help id sits on the parent, so it covers the whole gauge; the child is
// the switch itself, x 1..26 and y 1..23.
MOUSERECT autothrottle_mouse_rect[] = {
    mouse_parent({0, 0, 0, 0}, 0xA439),
    mouse_child_event({1, 1, 26, 23}, CURSOR_HAND, MOUSE_LEFTSINGLE, host_event::autothrottle_arm_toggle),
    mouse_end_parent(),
    mouse_end_of_list(),
};

GAUGEHDR autothrottle_gauge_header = gauge_header_610<routines>("Dravon", 57);

} // namespace

GAUGESLINKAGE Linkage = module_linkage(autothrottle_gauge_header);
