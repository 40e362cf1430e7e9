// The autopilot panel's functions: the update routine that lights the lamps
// and sets the airspeed/Mach mode, the five display callbacks, and the three
// mouse functions that pick or withhold an event.
//
// Double arithmetic here must give the same result on every machine (the Mach
// display compares against 99.9), so the module is compiled for SSE2 doubles:
// no x87 excess precision.
#include "autopilot_panel.h"

#include "framework/host_ids.h"
#include "framework/numeric.h"
#include "framework/standard_routines_610.h"

namespace {

using routines = standard_routines_610<ap_gauge_header, ap_element_list, ap_mouse_rects>;

// 0: the IAS / MACH display and its halves work on the airspeed setting;
// 1: on the Mach setting. Only ap_update writes it; it stays as it is across
// kill and a new install, for as long as the module is loaded.
uint8_t ap_mach_mode = 0;

// The host's buffer for a display holds char_count characters and a NUL.
// A text longer than that is cut to its leading char_count characters (what
// snprintf keeps); nothing is ever written past the buffer.
[[gnu::always_inline]] inline size_t text_capacity(const ELEMENT_STRING& display) { return size_t{display.char_count} + 1; }

// "%0<width>.0f": rounded to a whole number (ties to even), zero-padded.
[[gnu::always_inline]] inline void show_whole(ELEMENT_STRING& display, double value, int width) {
    numeric::format_fixed0(display.text_buffer, text_capacity(display), value, width);
}

constexpr int three_digits = 3;
constexpr int five_digits = 5;

// Mach hundredths as the display shows them, rounded half up: the whole part
// is dropped (above 2 by subtracting 2, then above 1 by subtracting 1) and a
// result above 99.9 reads as 0. Strict comparisons in double precision.
double mach_hundredths(double mach) {
    if (mach > 2.0) mach -= 2.0;
    if (mach > 1.0) mach -= 1.0;
    double hundredths = mach * 100.0 + 0.5;
    if (hundredths > 99.9) hundredths = 0.0;
    return hundredths;
}

// Computed in the default rounding mode: its last bit decides the text.
FLOAT64 show_mach(double mach) {
    numeric::default_sse_rounding rounding;
    double hundredths = mach_hundredths(mach);
    // Truncated toward zero; the low 32 bits taken as a signed integer make
    // this defined for NaN, infinities and any other double.
    auto shown = static_cast<int32_t>(numeric::truncate_low32(hundredths));
    numeric::format_int(ap_ias_mach_display.text_buffer, text_capacity(ap_ias_mach_display), ".", shown, 2);
    return hundredths;
}

FLOAT64 show_airspeed() {
    panel::lookup_var(ap_ias_set_var);
    double airspeed = ap_ias_set_var.value;
    show_whole(ap_ias_mach_display, airspeed, three_digits);
    return airspeed;
}

void set_lamp(const ap_lamp_row& row, bool lit) {
    if (lit)
        row.lamp->header.image_flags &= ~uint32_t{IMAGE_HIDDEN};
    else
        row.lamp->header.image_flags |= IMAGE_HIDDEN;
}

void apply_mode_effect(ap_mode_effect effect) {
    if (effect == ap_mode_selects_mach) ap_mach_mode = 1;
    if (effect == ap_mode_selects_airspeed) ap_mach_mode = 0;
}

} // namespace

// Every update recomputes all ten lamps from the current variables, before
// the frame is drawn. MCH is handled before SPD, so with both lit the mode
// ends as airspeed; with both dark it stays as it was.
void GAUGE_CALL ap_update() {
    routines::update();
    for (const ap_lamp_row& row : ap_lamp_table) {
        panel::lookup_var(*row.var);
        bool lit = !numeric::is_zero(row.var->value);
        set_lamp(row, lit);
        if (lit) apply_mode_effect(row.mode_effect);
    }
}

FLOAT64 GAUGE_CALL ap_course_cb(FLOAT64 value) {
    show_whole(ap_course_display, value, three_digits);
    return value;
}

// Whole degrees, 0 shown as 360. The value is truncated toward zero and taken
// as an unsigned 32-bit number (defined for every double); it is written as
// "%03d" writes those bits as a signed integer, and returned unsigned.
FLOAT64 GAUGE_CALL ap_heading_cb(FLOAT64 value) {
    uint32_t heading = numeric::truncate_low32(value);
    if (heading == 0) heading = 360;
    numeric::format_int(ap_heading_display.text_buffer, text_capacity(ap_heading_display), "",
                        static_cast<int32_t>(heading), three_digits);
    return static_cast<double>(heading);
}

// The argument is the Mach setting; in airspeed mode it is ignored and the
// airspeed setting is read instead.
FLOAT64 GAUGE_CALL ap_ias_mach_cb(FLOAT64 value) { return ap_mach_mode != 0 ? show_mach(value) : show_airspeed(); }

FLOAT64 GAUGE_CALL ap_altitude_cb(FLOAT64 value) {
    show_whole(ap_altitude_display, value, five_digits);
    return value;
}

FLOAT64 GAUGE_CALL ap_vspeed_cb(FLOAT64 value) {
    show_whole(ap_vspeed_display, value, five_digits);
    return value;
}

// The mode is read at the moment of the click.
int32_t GAUGE_CALL ap_speed_dec_mouse(PIXPOINT* /*point*/, uint32_t /*mouse_flags*/) {
    panel::trigger_key_event(ap_mach_mode != 0 ? host_event::ap_mach_dec : host_event::ap_airspeed_dec, 0);
    return 0;
}

int32_t GAUGE_CALL ap_speed_inc_mouse(PIXPOINT* /*point*/, uint32_t /*mouse_flags*/) {
    panel::trigger_key_event(ap_mach_mode != 0 ? host_event::ap_mach_inc : host_event::ap_airspeed_inc, 0);
    return 0;
}

// The FD button works only while the gate variable is above 17; otherwise the
// click is dropped without feedback.
int32_t GAUGE_CALL ap_fd_mouse(PIXPOINT* /*point*/, uint32_t /*mouse_flags*/) {
    panel::lookup_var(ap_fd_gate_var);
    if (ap_fd_gate_var.value > 17.0) panel::trigger_key_event(host_event::ap_button_fd, 0);
    return 0;
}
