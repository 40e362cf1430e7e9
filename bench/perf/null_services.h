// What a gauge module calls out to while its own cost is measured: a panel-
// services table whose entries do nothing, a sound library whose operations
// do nothing, and the same two counting every call; and, for the baseline,
// do-nothing functions of every form the host calls in a module.
//
// Do nothing means: no element is refreshed or drawn and no callback is called
// (element_list_update returns at once), and lookup_var writes
// `variable_value` into the record's value field and nothing else, so a
// module's own logic after a look-up still runs.
#pragma once

#include <array>
#include <cstdint>

#include "framework/linkage.h"

namespace bench::perf {

// The value every do-nothing and counting lookup_var writes: non-zero (lamps
// lit, sounds requested) and above every threshold the gauges compare with.
constexpr double variable_value = 250.0;

// A call a module makes out of itself: a panel service or a sound operation.
enum class OutCall : uint8_t {
    element_list_query,
    element_list_install,
    element_list_initialize,
    element_list_update,
    element_list_generate,
    element_list_plot,
    element_list_kill,
    mouse_list_install,
    mouse_list_register,
    mouse_list_unregister,
    trigger_key_event,
    lookup_var,
    sound_load,
    sound_play,
    sound_stop,
    sound_free,
};
constexpr size_t out_call_kinds = 16;

// How many calls of each kind one call into the module made.
struct CallCounts {
    std::array<uint32_t, out_call_kinds> of{};

    uint32_t& operator[](OutCall kind) { return of[static_cast<size_t>(kind)]; }
    uint32_t operator[](OutCall kind) const { return of[static_cast<size_t>(kind)]; }
    uint32_t services() const; // panel services
    uint32_t sound() const;    // sound operations
    CallCounts& operator+=(const CallCounts& more);
};

// The services tables. Only entries 24-29, 31-34, 36 and 40 are set.
PANELS* null_services();
PANELS* counting_services();

// The sound operations by ordinal (1 load, 7 play, 13 stop, 14 free); null
// for any other ordinal. The do-nothing ones report success: load 1, play 1.
void* null_sound_operation(uint32_t ordinal);
void* counting_sound_operation(uint32_t ordinal);

// What the counting services and sound operations saw since the last reset.
void reset_counting();
const CallCounts& counted_calls();
// The table of the last mouse_list_install call the counting services got;
// null if none.
MOUSERECT* counted_mouse_table();

// Ticks taken by `n` calls of the do-nothing service or sound operation
// `kind`, each through a pointer of its own type, as a module calls it.
int64_t ticks_of_null_calls(OutCall kind, uint32_t n);

// Do-nothing functions of every form the host calls in a module, for the
// baseline; each returns 0.
void GAUGE_CALL null_routine(); // query, initialize, update, draw, kill
void GAUGE_CALL null_install(void* resource_handle);
void GAUGE_CALL null_generate(uint32_t phase);
void GAUGE_CALL null_gauge_callback(GAUGEHDR* gauge, int32_t service_code, uint32_t extra);
int32_t GAUGE_CALL null_mouse_function(PIXPOINT* point, uint32_t mouse_flags);
FLOAT64 GAUGE_CALL null_var_callback(MODULE_VAR* var);
FLOAT64 GAUGE_CALL null_string_callback(FLOAT64 value);

} // namespace bench::perf
