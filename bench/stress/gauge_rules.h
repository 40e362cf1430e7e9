// What a gauge's own code may do to the host, by gauge name: the events its
// functions send with trigger_key_event (with the values they may carry) and
// the elements whose IMAGE_HIDDEN bit it sets and clears at run time.
//
// The events a gauge's mouse-area table names are allowed on top of these,
// read from the table itself; a gauge without an entry here (a gauge author's
// own) may send only those.
//
//   gauge      events its code sends                          values     hidden bit flipped on
//   Brenlow    0x100FA spoiler handle position                0..16383   -
//   Quellan    0x10169 0x10168 airspeed, 0x1017D 0x1017C Mach 0          the ten lamps, resources
//              (IAS / MACH halves), 0x102F0 FD button                    8192 + 16k, k = 0..9
//   Ombrev     0x10187 0x1018D 0x10193 0x10199 0x101B9 0x101BE 0         -
//              0x102F7 0x10310 0x1030B 0x1030C (sound follow-ups)
//   Dravon     none: its one area's event is the host's to send   -      -
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench::stress {

struct AllowedEvent {
    uint32_t event_id;
    uint32_t min_value;
    uint32_t max_value;
};

struct GaugeRules {
    std::vector<AllowedEvent> code_events;
    // Elements (by bitmap resource id) whose IMAGE_HIDDEN bit the gauge flips.
    std::vector<int32_t> hidden_bit_resources;
};

// The rules for the gauge called `gauge_name`; empty rules for any other gauge.
GaugeRules rules_for_gauge(const std::string& gauge_name);

} // namespace bench::stress
