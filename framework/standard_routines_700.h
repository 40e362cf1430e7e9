// The seven standard routines of a version-700 gauge, and the forwarding
// functions through which a 700 module calls the panel services.
//
// A 700 gauge's mouse table is in its header, where the host finds it, so no
// routine here calls a mouse-list service. Each routine finds its gauge as
// the first header of the module record and the root through that header.
#pragma once

#include "panel_services.h"

GAUGE_EXPORT GAUGESLINKAGE Linkage;

// One forwarding function per service: reads the table address, calls the
// entry, hands back the host's result.
int32_t forward_element_list_query(ELEMENT_HEADER* root);
int32_t forward_element_list_install(ELEMENT_HEADER* root, void* resource_handle);
int32_t forward_element_list_initialize(ELEMENT_HEADER* root);
int32_t forward_element_list_update(ELEMENT_HEADER* root);
int32_t forward_element_list_generate(ELEMENT_HEADER* root, uint32_t phase);
int32_t forward_element_list_plot(ELEMENT_HEADER* root);
int32_t forward_element_list_kill(ELEMENT_HEADER* root);
int32_t forward_trigger_key_event(uint32_t event_id, uint32_t value);
int32_t forward_lookup_var(MODULE_VAR* var);

namespace standard_routines_700 {
void GAUGE_CALL query();
void GAUGE_CALL install(void* resource_handle);
void GAUGE_CALL initialize();
void GAUGE_CALL update();
void GAUGE_CALL generate(uint32_t phase);
void GAUGE_CALL draw();
void GAUGE_CALL kill();
} // namespace standard_routines_700
