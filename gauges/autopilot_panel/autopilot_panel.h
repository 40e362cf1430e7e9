// Quellan: the autopilot control panel. Five numeric displays (course,
// heading, airspeed or Mach, altitude, vertical speed) whose halves step the
// settings down or up, and ten push-buttons whose legends light green while
// the host reports the button's mode engaged.
//
// The records (autopilot_panel_records.cpp) and the functions that the records
// name (autopilot_panel.cpp) meet through the declarations below.
#pragma once

#include "framework/module.h"

// ---------------------------------------------------------------------------
// Records

extern GAUGEHDR ap_gauge_header;
extern ELEMENT_HEADER* ap_element_list[];
extern MOUSERECT ap_mouse_rects[];

// The five displays. Each display callback writes into its own element's text
// buffer, which the host sized to char_count characters and a NUL.
extern ELEMENT_STRING ap_course_display;
extern ELEMENT_STRING ap_heading_display;
extern ELEMENT_STRING ap_ias_mach_display;
extern ELEMENT_STRING ap_altitude_display;
extern ELEMENT_STRING ap_vspeed_display;

// The airspeed setting, refreshed by ap_ias_mach_cb in airspeed mode.
extern MODULE_VAR ap_ias_set_var;
// The value that gates the FD button, refreshed by ap_fd_mouse.
extern MODULE_VAR ap_fd_gate_var;

// What a lit lamp does to the airspeed/Mach mode.
enum ap_mode_effect : uint8_t {
    ap_mode_unchanged,
    ap_mode_selects_mach,
    ap_mode_selects_airspeed,
};

// One button of the lamp table: the host variable that lights it (one of
// ap_lamp_vars), its lamp element, and its effect on the mode.
struct ap_lamp_row {
    MODULE_VAR* var;
    ELEMENT_ICON* lamp;
    ap_mode_effect mode_effect;
};

constexpr int ap_lamp_count = 10;
extern MODULE_VAR ap_lamp_vars[ap_lamp_count];
// In the order in which ap_update handles the buttons: AP, APP, NAV, HDG,
// MCH, FD, Y/D, BC, ALT, SPD.
extern const ap_lamp_row ap_lamp_table[ap_lamp_count];

// ---------------------------------------------------------------------------
// Functions the records name. All are called by the host on its panel thread.

// Update routine: the standard update, then the lamps and the mode.
void GAUGE_CALL ap_update();

// Display callbacks (string elements): called inside element_list_update with
// the display's source variable; each returns the value it displayed.
FLOAT64 GAUGE_CALL ap_course_cb(FLOAT64 value);
FLOAT64 GAUGE_CALL ap_heading_cb(FLOAT64 value);
FLOAT64 GAUGE_CALL ap_ias_mach_cb(FLOAT64 value);
FLOAT64 GAUGE_CALL ap_altitude_cb(FLOAT64 value);
FLOAT64 GAUGE_CALL ap_vspeed_cb(FLOAT64 value);

// Mouse functions of the IAS / MACH halves and the FD button; the position
// and the flag are not read; every one returns 0.
int32_t GAUGE_CALL ap_speed_dec_mouse(PIXPOINT* point, uint32_t mouse_flags);
int32_t GAUGE_CALL ap_speed_inc_mouse(PIXPOINT* point, uint32_t mouse_flags);
int32_t GAUGE_CALL ap_fd_mouse(PIXPOINT* point, uint32_t mouse_flags);
