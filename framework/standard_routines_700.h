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

// A version-700 header naming the standard routines above, the gauge's
// mouse-area table and its gauge callback. Every other word is zero.
constexpr GAUGEHDR_700 gauge_header_700(const char* gauge_name, uint32_t size_x_mm, ELEMENT_HEADER** element_list,
                                        MOUSERECT* mouse_rect, PGAUGE_CALLBACK gauge_callback) {
    return {
        .common = {.gauge_header_version = GAUGE_HEADER_VERSION_700,
                   .gauge_name = gauge_name,
                   .elements_list = element_list,
                   .query_routine = standard_routines_700::query,
                   .install_routine = standard_routines_700::install,
                   .initialize_routine = standard_routines_700::initialize,
                   .update_routine = standard_routines_700::update,
                   .generate_routine = standard_routines_700::generate,
                   .draw_routine = standard_routines_700::draw,
                   .kill_routine = standard_routines_700::kill,
                   .reserved = nullptr,
                   .size_x_mm = size_x_mm,
                   .zero_words = {},
                   .mouse_rect = mouse_rect,
                   .gauge_callback = gauge_callback},
        .zero_tail = {},
    };
}
