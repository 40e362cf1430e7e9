// The four modules' records as raw words, each table written from the
// gauge's record tables: word positions, widths, values and links.
#pragma once

#include "record_audit.h"

namespace audit {

RecordTable dravon_records();
RecordTable brenlow_records();
RecordTable quellan_records();
RecordTable vostrel_records();

// Names of records that the host reaches only through calls, not through
// Linkage: the 610 gauges' mouse tables (handed to mouse_list_install), the
// module-wide variables (handed to lookup_var) and the sound slots (whose
// handle words are handed to sound_load).
extern const char* const dravon_mouse_table;
extern const char* const brenlow_mouse_table;
extern const char* const quellan_mouse_table;
extern const char* const quellan_ias_set_var;
extern const char* const quellan_fd_gate_var;
std::string quellan_lamp_var(int row);     // row 1 to 10, in the lamp table's order
std::string vostrel_trigger_var(int slot); // slot 1 to 16
std::string vostrel_slot(int slot);        // slot 1 to 16

} // namespace audit
