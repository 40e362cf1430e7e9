#include "expected_records.h"

namespace audit {
namespace {

// Element types, cursors, mouse-area types and flags by their numbers.
constexpr uint32_t static_image_type = 0, string_type = 2, slider_type = 3, icon_type = 4;
constexpr uint32_t eol = 0, parent = 1, child = 2, end_parent = 3;
constexpr uint32_t no_cursor = 0xFFFFFFFF, up_arrow = 1, down_arrow = 2, hand = 5;
constexpr uint32_t left_single = 0x20000000, left_drag = 0x00800000, down_repeat = 0x00200000;

Word null() { return number(0); }

Words linkage(const std::string& gauge_header, const std::string& deinit) {
    return {number(0x13), code("module_init"), code(deinit), number(0), number(0), number(0), to(gauge_header), null()};
}

Words import_table() { return {number(0x0F), null(), number(0), null()}; }

Words routines(const std::string& update) {
    return {code("query_routine"), code("install_routine"), code("initialize_routine"), code(update),
            code("generate_routine"), code("draw_routine"), code("kill_routine")};
}

// Words 1 to 22 of a gauge header.
Words gauge_header(uint32_t version, const std::string& name, const std::string& element_list, uint32_t width_mm,
                   const std::string& update, Word mouse_table, Word callback) {
    return Words{number(version), text(name), to(element_list)} + routines(update) + Words{null(), number(width_mm)} +
           zeros(8) + Words{mouse_table, callback};
}

Words header_610(const std::string& name, const std::string& element_list, uint32_t width_mm,
                 const std::string& update = "update_routine") {
    return gauge_header(610, name, element_list, width_mm, update, null(), null());
}

Words list(const std::vector<std::string>& records) {
    Words words;
    for (const std::string& record : records) words.push_back(to(record));
    return words + Words{null()};
}

// The fifteen words every element begins with.
Words element_header(uint32_t type, int32_t resource, int32_t x, int32_t y, const std::string& gauge, Word next,
                     Word failures, uint32_t image_flags, uint32_t asi_flags = 0) {
    return {number(type),
            number(static_cast<uint32_t>(resource)),
            number(static_cast<uint32_t>(x)),
            number(static_cast<uint32_t>(y)),
            number(0), number(0), // previous position
            number(0), number(0), // offset
            to(gauge),
            null(), // previous element
            next,
            failures,
            number(image_flags),
            number(asi_flags),
            number(0)};
}

Words module_var(uint32_t id) { return Words{number(id)} + zeros(6); }

// A static image: its header, the image reference, zeros to `total_words`.
Words static_image(const Words& header, size_t total_words) {
    return header + Words{null()} + zeros(total_words - 16);
}

Words icon(const Words& header, uint32_t var_id, Word callback) {
    return header + module_var(var_id) + Words{callback} + zeros(5) + Words{number(1)} + zeros(4);
}

Words failures(const std::vector<std::pair<uint32_t, uint32_t>>& keys_and_actions) {
    Words words;
    for (auto [key, action] : keys_and_actions) words = words + Words{number(key), number(action), number(0)};
    return words + zeros(3);
}

Words mouse_rect(uint32_t type, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t cursor, uint32_t help,
                 uint32_t flags, uint32_t event, Word function) {
    return {number(type), number(static_cast<uint32_t>(x)), number(static_cast<uint32_t>(y)),
            number(static_cast<uint32_t>(w)), number(static_cast<uint32_t>(h)), number(cursor), number(help),
            number(flags), number(event), function, null()};
}
Words parent_area(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t help) {
    return mouse_rect(parent, x, y, w, h, no_cursor, help, 0, 0, null());
}
Words child_event(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t cursor, uint32_t flags, uint32_t event,
                  uint32_t help = 0) {
    return mouse_rect(child, x, y, w, h, cursor, help, flags, event, null());
}
Words child_function(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t cursor, uint32_t flags,
                     const std::string& function, uint32_t help = 0) {
    return mouse_rect(child, x, y, w, h, cursor, help, flags, 0, code(function));
}
Words end_of_parent() { return mouse_rect(end_parent, 0, 0, 0, 0, no_cursor, 0, 0, 0, null()); }
Words end_of_list() { return mouse_rect(eol, 0, 0, 0, 0, no_cursor, 0, 0, 0, null()); }

} // namespace

const char* const dravon_mouse_table = "autothrottle_mouse_rect";
const char* const brenlow_mouse_table = "spoiler_mouse_rect";
const char* const quellan_mouse_table = "ap_mouse_rects";
const char* const quellan_ias_set_var = "ap_ias_set_var";
const char* const quellan_fd_gate_var = "ap_fd_gate_var";
std::string quellan_lamp_var(int row) { return "ap_lamp_vars row " + std::to_string(row); }
std::string vostrel_trigger_var(int slot) { return "sound_trigger_vars slot " + std::to_string(slot); }
std::string vostrel_slot(int slot) { return "sound_slots slot " + std::to_string(slot); }

// ---------------------------------------------------------------------------
// Dravon: the autothrottle arm switch.

RecordTable dravon_records() {
    const std::string gauge = "autothrottle_gauge_header";
    return {
        {"Linkage", linkage(gauge, "module_deinit")},
        {"ImportTable", import_table()},
        {gauge, header_610("Dravon", "autothrottle_element_list", 57)},
        {"autothrottle_element_list", list({"autothrottle_switch_background"})},
        {"autothrottle_switch_background",
         static_image(element_header(static_image_type, 100, 0, 0, gauge, to("autothrottle_switch_background_next"),
                                     to("autothrottle_failures"), 0x1),
                      20)},
        {"autothrottle_switch_background_next", list({"autothrottle_switch_up_icon"})},
        {"autothrottle_failures", failures({{1, 2}})},
        {"autothrottle_switch_up_icon",
         icon(element_header(icon_type, 200, 0, 0, gauge, null(), null(), 0x7), 123, code("autothrottle_switch_cb"))},
        {dravon_mouse_table, parent_area(0, 0, 0, 0, 0xA439) +
                                 child_event(1, 1, 26, 23, hand, left_single, 0x10144) + end_of_parent() +
                                 end_of_list()},
    };
}

// ---------------------------------------------------------------------------
// Brenlow: the spoiler lever.

RecordTable brenlow_records() {
    const std::string gauge = "spoiler_gauge_header";
    const Words slider = element_header(slider_type, 8192, 8, 1, gauge, null(), to("spoiler_lever_failures"), 0x3) +
                         module_var(0) + Words{null()} + float64(0x3FF0000000000000) + zeros(1) +
                         module_var(325) + Words{code("spoiler_lever_y_cb")} + float64(0x3F87805E017805E0) + zeros(6);
    return {
        {"Linkage", linkage(gauge, "module_deinit")},
        {"ImportTable", import_table()},
        {gauge, header_610("Brenlow", "spoiler_element_list", 82)},
        {"spoiler_element_list", list({"spoiler_slot_background"})},
        {"spoiler_slot_background",
         static_image(element_header(static_image_type, 4096, 0, 0, gauge, to("spoiler_slot_background_next"), null(),
                                     0x1),
                      20)},
        {"spoiler_slot_background_next", list({"spoiler_lever_slider"})},
        {"spoiler_lever_slider", slider},
        {"spoiler_lever_failures", failures({})},
        {brenlow_mouse_table, parent_area(0, 0, 0, 0, 0) +
                                  child_function(0, 0, 82, 227, hand, left_single | left_drag, "spoiler_mouse_cb",
                                                 0xA123) +
                                  end_of_parent() + end_of_list()},
    };
}

// ---------------------------------------------------------------------------
// Quellan: the autopilot panel.

namespace {

struct QuellanDisplay {
    const char* name;
    int32_t x, y;
    uint32_t var_id;
    const char* callback;
    int32_t box_w, box_h;
    uint32_t char_count;
    uint32_t asi_flags;
};

const QuellanDisplay quellan_displays[] = {
    {"ap_course_display", 51, 22, 854, "ap_course_cb", 40, 30, 3, 0},
    {"ap_heading_display", 120, 22, 107, "ap_heading_cb", 40, 30, 3, 2},
    {"ap_ias_mach_display", 193, 22, 118, "ap_ias_mach_cb", 40, 30, 3, 0},
    {"ap_altitude_display", 51, 77, 109, "ap_altitude_cb", 70, 30, 5, 1},
    {"ap_vspeed_display", 160, 77, 120, "ap_vspeed_cb", 70, 30, 5, 0},
};

struct QuellanButton {
    const char* suffix;
    int32_t x, y;
    uint32_t lamp_var;
};

// In the order of ap_button_list and of the lamp table: AP, APP, NAV, HDG,
// MCH, FD, Y/D, BC, ALT, SPD.
const QuellanButton quellan_buttons[] = {
    {"ap", 34, 146, 103}, {"app", 79, 146, 112}, {"nav", 125, 146, 105}, {"hdg", 171, 146, 106},
    {"mch", 216, 146, 117}, {"fd", 34, 186, 792}, {"yd", 79, 186, 114}, {"bc", 125, 186, 113},
    {"alt", 171, 186, 108}, {"spd", 216, 186, 115},
};

Words quellan_display(const QuellanDisplay& d, const std::string& gauge, Word next) {
    return element_header(string_type, -1, d.x, d.y, gauge, next, to("ap_failures"), 0x6, d.asi_flags) +
           module_var(d.var_id) + module_var(0) + module_var(0) + zeros(9) + Words{code(d.callback)} +
           Words{null()} + zeros(1) +
           Words{number(static_cast<uint32_t>(d.box_w)), number(static_cast<uint32_t>(d.box_h))} +
           zeros(2) + Words{number(0x000000FF), number(0x00000000), number(0x005C5C5C)} + zeros(7) +
           characters("Quartz", 32) + Words{number(400), number(1), number(0x25), number(d.char_count)} + zeros(3);
}

Words quellan_mouse_rects() {
    const uint32_t knob = left_single | down_repeat;
    struct Knob {
        int32_t x, y, w, h;
        uint32_t help;
        Words halves;
    };
    const Knob knobs[] = {
        {50, 20, 40, 46, 0xAD86,
         child_event(0, 0, 20, 46, down_arrow, knob, 0x1007E) + child_event(20, 0, 20, 46, up_arrow, knob, 0x1007F)},
        {120, 20, 40, 46, 0xAD88,
         child_event(0, 0, 20, 46, down_arrow, knob, 0x10158) + child_event(20, 0, 20, 46, up_arrow, knob, 0x10157)},
        {192, 20, 40, 46, 0xAD8F,
         child_function(0, 0, 20, 46, down_arrow, knob, "ap_speed_dec_mouse") +
             child_function(20, 0, 20, 46, up_arrow, knob, "ap_speed_inc_mouse")},
        {51, 78, 74, 46, 0xAD8D,
         child_event(0, 0, 37, 46, down_arrow, knob, 0x10165) + child_event(37, 0, 37, 46, up_arrow, knob, 0x10164)},
        {160, 78, 74, 46, 0xAD8B,
         child_event(0, 0, 37, 46, down_arrow, knob, 0x10167) + child_event(37, 0, 37, 46, up_arrow, knob, 0x10166)},
    };
    struct Button {
        int32_t x, y;
        uint32_t help;
        uint32_t event; // 0: the FD button's mouse function
    };
    const Button buttons[] = {
        {33, 136, 0xA121, 0x1002C}, {78, 136, 0xAD83, 0x100BC}, {124, 136, 0xAD85, 0x100C1},
        {170, 136, 0xAD87, 0x10106}, {215, 136, 0xAD92, 0x1017E}, {33, 177, 0xAD90, 0},
        {78, 177, 0xA42D, 0x10101}, {125, 177, 0xAD82, 0x100C0}, {170, 177, 0xAD8C, 0x10107},
        {215, 177, 0xAD8E, 0x10143},
    };
    Words words = parent_area(0, 0, 0, 0, 0);
    for (const Knob& k : knobs) words = words + parent_area(k.x, k.y, k.w, k.h, k.help) + k.halves + end_of_parent();
    for (const Button& b : buttons) {
        Words cap = b.event != 0 ? child_event(0, 0, 35, 35, hand, left_single, b.event)
                                 : child_function(0, 0, 35, 35, hand, left_single, "ap_fd_mouse");
        words = words + parent_area(b.x, b.y, 35, 35, b.help) + cap + end_of_parent();
    }
    return words + end_of_parent() + end_of_list();
}

} // namespace

RecordTable quellan_records() {
    const std::string gauge = "ap_gauge_header";
    RecordTable records = {
        {"Linkage", linkage(gauge, "module_deinit")},
        {"ImportTable", import_table()},
        {gauge, header_610("Quellan", "ap_element_list", 100, "ap_update")},
        {"ap_element_list", list({"ap_background"})},
        {"ap_background",
         static_image(element_header(static_image_type, 256, 0, 0, gauge, to("ap_display_list"), null(), 0x1), 20)},
        {"ap_failures", failures({{20, 3}})},
        {quellan_mouse_table, quellan_mouse_rects()},
        {quellan_ias_set_var, module_var(116)},
        {quellan_fd_gate_var, module_var(753)},
    };
    std::vector<std::string> display_list, button_list;
    for (const QuellanDisplay& d : quellan_displays) {
        display_list.push_back(d.name);
        Word next = display_list.size() == 1 ? to("ap_button_list") : null();
        records[d.name] = quellan_display(d, gauge, next);
    }
    records["ap_display_list"] = list(display_list);
    for (int k = 0; k < 10; ++k) {
        const QuellanButton& b = quellan_buttons[k];
        const std::string legend = std::string("ap_legend_") + b.suffix, lamp = std::string("ap_lamp_") + b.suffix;
        records[legend] = icon(element_header(icon_type, 4096 + 16 * k, b.x, b.y, gauge, null(), null(), 0x4003), 0,
                               null());
        records[lamp] = icon(element_header(icon_type, 8192 + 16 * k, b.x, b.y, gauge, null(), to("ap_failures"), 0x7),
                             0, null());
        button_list.push_back(legend);
        button_list.push_back(lamp);
        records[quellan_lamp_var(k + 1)] = module_var(b.lamp_var);
    }
    records["ap_button_list"] = list(button_list);
    return records;
}

// ---------------------------------------------------------------------------
// Vostrel: the sound gauge "Ombrev".

RecordTable vostrel_records() {
    const std::string gauge = "sound_gauge_header";
    const uint32_t requests[16] = {400, 399, 439, 438, 478, 477, 517, 516, 470, 509, 805, 613, 584, 594, 670, 689};
    RecordTable records = {
        {"Linkage", linkage(gauge, "module_init")},
        {"ImportTable", import_table()},
        {gauge, gauge_header(700, "Ombrev", "sound_element_list", 20, "update_routine", to("sound_mouse_rects"),
                             code("sound_gauge_callback")) +
                    zeros(8)},
        {"sound_element_list", list({"sound_backdrop"})},
        {"sound_backdrop",
         static_image(element_header(static_image_type, 4352, 0, 0, gauge, to("sound_backdrop_next"), null(), 0x3),
                      24)},
        {"sound_backdrop_next", list({"sound_icon"})},
        {"sound_icon",
         icon(element_header(icon_type, 4353, 0, 0, gauge, to("sound_icon_next"), null(), 0x3), 0, null())},
        {"sound_icon_next", list({"sound_hidden_icon"})},
        {"sound_hidden_icon",
         icon(element_header(icon_type, 4354, 0, 0, gauge, null(), null(), 0x40000003), 0, null())},
        {"sound_mouse_rects", parent_area(0, 0, 0, 0, 0) +
                                  child_function(0, 0, 43, 73, up_arrow, left_single, "sound_mouse_cb") +
                                  end_of_parent() + end_of_list()},
    };
    for (int k = 1; k <= 16; ++k) {
        records[vostrel_trigger_var(k)] = module_var(requests[k - 1]);
        std::string path = "Sound\\kvt";
        path += std::to_string(k);
        path += ".wav";
        records[vostrel_slot(k)] = Words{number(0), number(0), text(path)};
    }
    return records;
}

} // namespace audit
