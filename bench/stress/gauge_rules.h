// What a gauge's own code may do to the host, beyond what holds for every
// gauge: read from a rules file beside the gauge (NAME.rules beside NAME.gau,
// or `stress --rules FILE`), written by hand by the gauge's author.
//
//     # Brenlow.rules: what the code of gauge "Brenlow" may do
//     gauge Brenlow
//     event 0x100FA 0..16383     # the lever's mouse function sends the handle position
//     hidden-bit 8192 8208       # elements (by bitmap resource) whose IMAGE_HIDDEN bit it flips
//     variable 325 826           # the only variables it may look up (no line: any)
//
// One rule a line; `#` starts a comment; identifiers in decimal or 0x-hex.
//   gauge NAME            the gauge the rules are for; stressing another is an error
//   event ID VALUES       its code may send event ID with trigger_key_event, with a value
//                         VALUE or MIN..MAX
//   hidden-bit RES...     it may set and clear IMAGE_HIDDEN of the elements with these resources
//   variable ID...        with one such line, it may look up only the variables listed
//
// The events a gauge's mouse-area table names are allowed on top of these,
// read from the table itself. Without a rules file the events its code sends
// are not checked (their ids must still be host events, 0x10000 and up), no
// element may flip IMAGE_HIDDEN, and any variable may be looked up.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace bench::stress {

struct AllowedEvent {
    uint32_t event_id;
    uint32_t min_value;
    uint32_t max_value;
};

struct GaugeRules {
    std::string file;  // where they were read; empty when no rules were given
    std::string gauge; // the gauge they are for; empty: any
    std::vector<AllowedEvent> code_events;
    // Elements (by bitmap resource id) whose IMAGE_HIDDEN bit the gauge flips.
    std::vector<int32_t> hidden_bit_resources;
    // The variables the gauge may look up; empty optional: any.
    std::optional<std::set<uint32_t>> variables;

    bool given() const { return !file.empty(); }
};

struct RulesParse {
    GaugeRules rules;
    std::vector<std::string> errors; // each "FILE:LINE: what was expected"
};

// Reads the rules in `text`, which came from `file`.
RulesParse parse_rules(const std::string& text, const std::string& file);

// The rules file for the module at `module_path`: `explicit_file` when given,
// else NAME.rules beside NAME.gau when it exists; empty when there is none.
std::optional<std::string> rules_file_for(const std::string& module_path, const std::string& explicit_file);

} // namespace bench::stress
