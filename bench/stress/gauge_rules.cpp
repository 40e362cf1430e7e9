#include "bench/stress/gauge_rules.h"

#include "framework/host_ids.h"

namespace bench::stress {
namespace {

constexpr uint32_t spoiler_position_max = 16383;
constexpr int32_t ap_lamp_first_resource = 8192;
constexpr int32_t ap_lamp_resource_step = 16;
constexpr int ap_lamp_count = 10;

AllowedEvent with_value_zero(uint32_t event_id) { return {event_id, 0, 0}; }

GaugeRules spoiler_lever_rules() {
    return {.code_events = {{host_event::spoiler_set_position, 0, spoiler_position_max}}, .hidden_bit_resources = {}};
}

GaugeRules autopilot_panel_rules() {
    GaugeRules rules;
    for (uint32_t id : {host_event::ap_airspeed_dec, host_event::ap_airspeed_inc, host_event::ap_mach_dec,
                        host_event::ap_mach_inc, host_event::ap_button_fd}) {
        rules.code_events.push_back(with_value_zero(id));
    }
    for (int k = 0; k < ap_lamp_count; ++k) {
        rules.hidden_bit_resources.push_back(ap_lamp_first_resource + ap_lamp_resource_step * k);
    }
    return rules;
}

GaugeRules sound_gauge_rules() {
    GaugeRules rules;
    for (uint32_t id : {host_event::sound_followup_slots_1_2, host_event::sound_followup_slots_3_4,
                        host_event::sound_followup_slots_5_6, host_event::sound_followup_slots_7_8,
                        host_event::sound_followup_slot_9, host_event::sound_followup_slot_10,
                        host_event::sound_followup_slot_11, host_event::sound_followup_slot_12,
                        host_event::sound_followup_slot_13, host_event::sound_followup_slot_14}) {
        rules.code_events.push_back(with_value_zero(id));
    }
    return rules;
}

} // namespace

GaugeRules rules_for_gauge(const std::string& gauge_name) {
    if (gauge_name == "Brenlow") return spoiler_lever_rules();
    if (gauge_name == "Quellan") return autopilot_panel_rules();
    if (gauge_name == "Ombrev") return sound_gauge_rules();
    return {}; // Dravon and every other gauge: only the events of its mouse-area table
}

} // namespace bench::stress
