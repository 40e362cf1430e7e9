// Every host variable and host event number the gauges use, with the role the
// using gauge gives it. Variables are read as 64-bit floats; events go out
// through trigger_key_event or, for a mouse area's own event id, from the host.
#pragma once

#include <cstdint>

namespace host_var {
// Spoiler lever
constexpr uint32_t spoiler_handle_position = 325; // 0 top of travel .. 16383 bottom

// Autopilot panel settings shown in the displays
constexpr uint32_t ap_course_setting = 854;
constexpr uint32_t ap_heading_setting = 107;
constexpr uint32_t ap_airspeed_setting = 116;
constexpr uint32_t ap_mach_setting = 118;
constexpr uint32_t ap_altitude_setting = 109;
constexpr uint32_t ap_vertical_speed_setting = 120;

// Autopilot panel lamp states (non-zero lights the lamp)
constexpr uint32_t ap_lamp_ap = 103;
constexpr uint32_t ap_lamp_app = 112;
constexpr uint32_t ap_lamp_nav = 105;
constexpr uint32_t ap_lamp_hdg = 106;
constexpr uint32_t ap_lamp_mch = 117; // non-zero also selects Mach mode
constexpr uint32_t ap_lamp_fd = 792;
constexpr uint32_t ap_lamp_yd = 114;
constexpr uint32_t ap_lamp_bc = 113;
constexpr uint32_t ap_lamp_alt = 108;
constexpr uint32_t ap_lamp_spd = 115; // non-zero also selects airspeed mode

// Autopilot panel flight-director button
constexpr uint32_t ap_fd_gate = 753; // the FD button sends only while this is > 17

// Sound gauge: requests for sound slots 1 to 16 (non-zero requests the sound)
constexpr uint32_t sound_request[16] = {400, 399, 439, 438, 478, 477, 517, 516,
                                        470, 509, 805, 613, 584, 594, 670, 689};

// Autothrottle switch
constexpr uint32_t autothrottle_armed = 123; // non-zero while armed
} // namespace host_var

namespace host_event {
// Spoiler lever
constexpr uint32_t spoiler_set_position = 0x100FA; // value: position 0..16383

// Autopilot panel settings, down and up
constexpr uint32_t ap_course_dec = 0x1007E;
constexpr uint32_t ap_course_inc = 0x1007F;
constexpr uint32_t ap_heading_dec = 0x10158;
constexpr uint32_t ap_heading_inc = 0x10157;
constexpr uint32_t ap_airspeed_dec = 0x10169;
constexpr uint32_t ap_airspeed_inc = 0x10168;
constexpr uint32_t ap_mach_dec = 0x1017D;
constexpr uint32_t ap_mach_inc = 0x1017C;
constexpr uint32_t ap_altitude_dec = 0x10165;
constexpr uint32_t ap_altitude_inc = 0x10164;
constexpr uint32_t ap_vertical_speed_dec = 0x10167;
constexpr uint32_t ap_vertical_speed_inc = 0x10166;

// Autopilot panel buttons
constexpr uint32_t ap_button_ap = 0x1002C;
constexpr uint32_t ap_button_app = 0x100BC;
constexpr uint32_t ap_button_nav = 0x100C1;
constexpr uint32_t ap_button_hdg = 0x10106;
constexpr uint32_t ap_button_mch = 0x1017E;
constexpr uint32_t ap_button_fd = 0x102F0;
constexpr uint32_t ap_button_yd = 0x10101;
constexpr uint32_t ap_button_bc = 0x100C0;
constexpr uint32_t ap_button_alt = 0x10107;
constexpr uint32_t ap_button_spd = 0x10143;

// Sound gauge: events that follow a start of a slot's sound
constexpr uint32_t sound_followup_slots_1_2 = 0x10187; // also sent once at the first update
constexpr uint32_t sound_followup_slots_3_4 = 0x1018D;
constexpr uint32_t sound_followup_slots_5_6 = 0x10193;
constexpr uint32_t sound_followup_slots_7_8 = 0x10199;
constexpr uint32_t sound_followup_slot_9 = 0x101B9;
constexpr uint32_t sound_followup_slot_10 = 0x101BE;
constexpr uint32_t sound_followup_slot_11 = 0x102F7;
constexpr uint32_t sound_followup_slot_12 = 0x10310;
constexpr uint32_t sound_followup_slot_13 = 0x1030B;
constexpr uint32_t sound_followup_slot_14 = 0x1030C;

// Autothrottle switch
constexpr uint32_t autothrottle_arm_toggle = 0x10144;
} // namespace host_event
