// FpReporter: each routine, the gauge callback, the icon's callback and the
// mouse function first send the floating-point state they run in
// (fp_reporter.h), then do what the standard 700 gauge does. Test-only.
#include "fixture_ids.h"
#include "fp_reporter.h"
#include "framework/module.h"
#include "framework/standard_routines_700.h"

extern GAUGEHDR_700 fp_reporter_header;

namespace {

using fp_reporter::Call;

void report(Call call) {
    uint16_t x87;
    uint32_t mxcsr;
    asm volatile("fnstcw %0" : "=m"(x87));
    asm volatile("stmxcsr %0" : "=m"(mxcsr));
    forward_trigger_key_event(fp_reporter::event_of(call), fp_reporter::report(x87, mxcsr));
}

void GAUGE_CALL query() { report(Call::query); standard_routines_700::query(); }
void GAUGE_CALL install(void* resource_handle) { report(Call::install); standard_routines_700::install(resource_handle); }
void GAUGE_CALL initialize() { report(Call::initialize); standard_routines_700::initialize(); }
void GAUGE_CALL update() { report(Call::update); standard_routines_700::update(); }
void GAUGE_CALL generate(uint32_t phase) { report(Call::generate); standard_routines_700::generate(phase); }
void GAUGE_CALL draw() { report(Call::draw); standard_routines_700::draw(); }
void GAUGE_CALL kill() { report(Call::kill); standard_routines_700::kill(); }

void GAUGE_CALL gauge_callback(GAUGEHDR*, int32_t, uint32_t) { report(Call::gauge_callback); }

FLOAT64 GAUGE_CALL icon_cb(MODULE_VAR*) {
    report(Call::element_callback);
    return 0.0;
}

int32_t GAUGE_CALL mouse_function(PIXPOINT*, uint32_t) {
    report(Call::mouse_function);
    return 0;
}

ELEMENT_ICON icon = {
    .header = {.element_type = ELEMENT_TYPE_ICON, .resource_id = fixture::bitmap_icon_700,
               .position = {fixture::icon_700_x, fixture::icon_700_y}, .gauge_header = &fp_reporter_header.common},
    .source_var = {.id = fixture::var_icon_700},
    .callback = icon_cb,
    .icon_count = 1,
};
ELEMENT_HEADER* root_next[] = {&icon.header, nullptr};

ELEMENT_STATIC_IMAGE_700 root = {
    .header = {.element_type = ELEMENT_TYPE_STATIC_IMAGE, .resource_id = fixture::bitmap_root_700, .position = {0, 0},
               .gauge_header = &fp_reporter_header.common, .next_list = root_next},
};
ELEMENT_HEADER* element_list[] = {&root.header, nullptr};

MOUSERECT mouse_rect[] = {
    mouse_parent({0, 0, 0, 0}),
    mouse_child_function({fp_reporter::mouse_x - 2, fp_reporter::mouse_y - 2, 4, 4}, CURSOR_HAND, MOUSE_LEFTSINGLE,
                         mouse_function),
    mouse_end_parent(),
    mouse_end_of_list(),
};

} // namespace

GAUGEHDR_700 fp_reporter_header = {
    .common = {.gauge_header_version = GAUGE_HEADER_VERSION_700,
               .gauge_name = fp_reporter::gauge_name,
               .elements_list = element_list,
               .query_routine = query,
               .install_routine = install,
               .initialize_routine = initialize,
               .update_routine = update,
               .generate_routine = generate,
               .draw_routine = draw,
               .kill_routine = kill,
               .reserved = nullptr,
               .size_x_mm = 20,
               .zero_words = {},
               .mouse_rect = mouse_rect,
               .gauge_callback = gauge_callback},
    .zero_tail = {},
};

GAUGESLINKAGE Linkage = module_linkage(fp_reporter_header.common);
