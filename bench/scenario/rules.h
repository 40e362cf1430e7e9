// Event rules: the bench's stand-in for the simulator's answer to an event.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/language/scenario.h"

namespace gaugebench {

// The value that `rule` gives its variable when its event arrives with
// `event_value` and the variable holds `current`:
//   set VALUE          -> VALUE
//   toggle             -> 1 when current is 0 (or -0), else 0 (NaN included)
//   step DELTA MIN MAX -> current + DELTA, then bounded to MIN..MAX (NaN gives MIN)
//   value              -> the event's value, a whole number 0 to 0xFFFFFFFF
double rule_result(const EventRule& rule, double current, uint32_t event_value);

// Event rules as a file or the live page gives them: `rule` lines of the
// scenario language and comments, every other line refused.
struct EventRules {
    std::vector<EventRule> rules;   // in their order; in force only when `errors` is empty
    std::vector<ParseError> errors; // every bad line, each with its number
};
EventRules parse_event_rules(const std::string& text);

} // namespace gaugebench
