// Event rules: the bench's stand-in for the simulator's answer to an event.
#pragma once

#include <cstdint>

#include "bench/scenario/scenario.h"

namespace gaugebench {

// The value that `rule` gives its variable when its event arrives with
// `event_value` and the variable holds `current`:
//   set VALUE          -> VALUE
//   toggle             -> 1 when current is 0 (or -0), else 0 (NaN included)
//   step DELTA MIN MAX -> current + DELTA, then bounded to MIN..MAX (NaN gives MIN)
//   value              -> the event's value, a whole number 0 to 0xFFFFFFFF
double rule_result(const EventRule& rule, double current, uint32_t event_value);

} // namespace gaugebench
