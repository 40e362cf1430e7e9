#include "standard_routines_700.h"

int32_t forward_element_list_query(ELEMENT_HEADER* root) { return panel::services().element_list_query(root); }
int32_t forward_element_list_install(ELEMENT_HEADER* root, void* resource_handle) {
    return panel::services().element_list_install(root, resource_handle);
}
int32_t forward_element_list_initialize(ELEMENT_HEADER* root) {
    return panel::services().element_list_initialize(root);
}
int32_t forward_element_list_update(ELEMENT_HEADER* root) { return panel::services().element_list_update(root); }
int32_t forward_element_list_generate(ELEMENT_HEADER* root, uint32_t phase) {
    return panel::services().element_list_generate(root, phase);
}
int32_t forward_element_list_plot(ELEMENT_HEADER* root) { return panel::services().element_list_plot(root); }
int32_t forward_element_list_kill(ELEMENT_HEADER* root) { return panel::services().element_list_kill(root); }
int32_t forward_trigger_key_event(uint32_t event_id, uint32_t value) {
    return panel::services().trigger_key_event(event_id, value);
}
int32_t forward_lookup_var(MODULE_VAR* var) { return panel::services().lookup_var(var); }

namespace {
ELEMENT_HEADER* module_root() { return gauge_root(*Linkage.gauge_headers[0]); }
} // namespace

namespace standard_routines_700 {
void GAUGE_CALL query() { forward_element_list_query(module_root()); }
void GAUGE_CALL install(void* resource_handle) { forward_element_list_install(module_root(), resource_handle); }
void GAUGE_CALL initialize() { forward_element_list_initialize(module_root()); }
void GAUGE_CALL update() { forward_element_list_update(module_root()); }
void GAUGE_CALL generate(uint32_t phase) { forward_element_list_generate(module_root(), phase); }
void GAUGE_CALL draw() { forward_element_list_plot(module_root()); }
void GAUGE_CALL kill() { forward_element_list_kill(module_root()); }
} // namespace standard_routines_700
