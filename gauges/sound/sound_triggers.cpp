#include "framework/host_ids.h"
#include "framework/numeric.h"
#include "gauges/sound/sound_gauge.h"

MODULE_VAR sound_trigger_vars[sound_slot_count] = {
    {.id = host_var::sound_request[0]},  {.id = host_var::sound_request[1]},
    {.id = host_var::sound_request[2]},  {.id = host_var::sound_request[3]},
    {.id = host_var::sound_request[4]},  {.id = host_var::sound_request[5]},
    {.id = host_var::sound_request[6]},  {.id = host_var::sound_request[7]},
    {.id = host_var::sound_request[8]},  {.id = host_var::sound_request[9]},
    {.id = host_var::sound_request[10]}, {.id = host_var::sound_request[11]},
    {.id = host_var::sound_request[12]}, {.id = host_var::sound_request[13]},
    {.id = host_var::sound_request[14]}, {.id = host_var::sound_request[15]},
};

const sound_trigger sound_triggers[sound_slot_count] = {
    {.mode = armed_one_shot, .repeat = 0, .event_id = host_event::sound_followup_slots_1_2},
    {.mode = armed_one_shot, .repeat = 0, .event_id = host_event::sound_followup_slots_1_2},
    {.mode = armed_one_shot, .repeat = 0, .event_id = host_event::sound_followup_slots_3_4},
    {.mode = armed_one_shot, .repeat = 0, .event_id = host_event::sound_followup_slots_3_4},
    {.mode = armed_one_shot, .repeat = 0, .event_id = host_event::sound_followup_slots_5_6},
    {.mode = armed_one_shot, .repeat = 0, .event_id = host_event::sound_followup_slots_5_6},
    {.mode = armed_one_shot, .repeat = 0, .event_id = host_event::sound_followup_slots_7_8},
    {.mode = armed_one_shot, .repeat = 0, .event_id = host_event::sound_followup_slots_7_8},
    {.mode = armed_one_shot, .repeat = 0, .event_id = host_event::sound_followup_slot_9},
    {.mode = armed_one_shot, .repeat = 0, .event_id = host_event::sound_followup_slot_10},
    {.mode = armed_one_shot, .repeat = 0, .event_id = host_event::sound_followup_slot_11},
    {.mode = armed_one_shot, .repeat = 0, .event_id = host_event::sound_followup_slot_12},
    {.mode = one_shot, .repeat = 0, .event_id = host_event::sound_followup_slot_13},
    {.mode = one_shot, .repeat = 0, .event_id = host_event::sound_followup_slot_14},
    {.mode = repeating, .repeat = 1, .event_id = 0},
    {.mode = repeating, .repeat = 1, .event_id = 0},
};

namespace {

// Trigger state, indexed by slot - 1. Neither install nor kill resets it.
// `armed` is used by the armed one-shot slots (1 to 12), `repeat_started` by
// the repeating slots (15 and 16).
uint32_t trigger_value[sound_slot_count];
uint32_t armed[sound_slot_count];
uint32_t repeat_started[sound_slot_count];
uint32_t first_update_done;

// Like the gauge's routines, the triggers call the host's services through the
// framework's forwarding functions, one per service.
//
// The value truncated toward zero with its low 32 bits kept; NaN and the
// infinities give 0, so they request nothing.
void read_trigger_values() {
    for (int i = 0; i < sound_slot_count; ++i) {
        forward_lookup_var(&sound_trigger_vars[i]);
        trigger_value[i] = numeric::truncate_low32(sound_trigger_vars[i].value);
    }
}

[[gnu::always_inline]] inline void start_and_follow(int k, const sound_trigger& trigger) {
    start_slot(k, trigger.repeat);
    forward_trigger_key_event(trigger.event_id, 0);
}

void handle_armed_one_shot(int k, const sound_trigger& trigger) {
    int i = k - 1;
    if (trigger_value[i] == 0) return;
    if (armed[i] != 1) {
        armed[i] = 1;
        return;
    }
    start_and_follow(k, trigger);
}

void handle_one_shot(int k, const sound_trigger& trigger) {
    if (trigger_value[k - 1] != 0) start_and_follow(k, trigger);
}

// Once started, a repeating slot is stopped on every update without its
// request, not only the first.
void handle_repeating(int k, const sound_trigger& trigger) {
    int i = k - 1;
    if (trigger_value[i] != 0) {
        start_slot(k, trigger.repeat);
        repeat_started[i] = 1;
    } else if (repeat_started[i] != 0) {
        stop_slot(k);
    }
}

} // namespace

// All sixteen variables are read before anything is started or sent.
void sound_update_triggers() {
    read_trigger_values();
    if (first_update_done == 0) {
        forward_trigger_key_event(host_event::sound_followup_slots_1_2, 0);
        first_update_done = 1;
    }
    for (int k = 1; k <= sound_slot_count; ++k) {
        const sound_trigger& trigger = sound_triggers[k - 1];
        switch (trigger.mode) {
        case armed_one_shot: handle_armed_one_shot(k, trigger); break;
        case one_shot: handle_one_shot(k, trigger); break;
        case repeating: handle_repeating(k, trigger); break;
        }
    }
}
