// Typed calls of the host's panel services.
//
// The services table belongs to the host; its address reaches the module in
// ImportTable.panels.table, which the host writes after loading the module and
// before calling any of the module's routines. Every call reads that word
// afresh: a module never keeps the address anywhere else.
#pragma once

#include "linkage.h"

GAUGE_EXPORT IMPORT_TABLE ImportTable;

namespace panel {

inline PANELS& services() { return *static_cast<PANELS*>(ImportTable.panels.table); }

// The wrappers are inlined even when optimising for size: otherwise each
// service call costs a second call through a copy of the wrapper.
[[gnu::always_inline]] inline void trigger_key_event(uint32_t event_id, uint32_t value) {
    services().trigger_key_event(event_id, value);
}

// Refreshes `var` from the host; read `var.value` afterwards.
[[gnu::always_inline]] inline void lookup_var(MODULE_VAR& var) { services().lookup_var(&var); }

} // namespace panel
