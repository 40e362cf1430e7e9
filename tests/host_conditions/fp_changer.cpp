// FpChanger: a gauge whose icon callback turns on flush-to-zero and leaves
// it on, as a module compiled with fast-math start-up code might. Test-only.
#include "fixture_ids.h"
#include "framework/module.h"
#include "framework/standard_routines_610.h"

extern GAUGEHDR fp_changer_header;
extern ELEMENT_HEADER* fp_changer_element_list[];
extern MOUSERECT fp_changer_mouse_rect[];
using routines = standard_routines_610<fp_changer_header, fp_changer_element_list, fp_changer_mouse_rect>;

namespace {

FLOAT64 GAUGE_CALL flush_to_zero_cb(MODULE_VAR* /*var*/) {
    uint32_t mxcsr;
    asm volatile("stmxcsr %0" : "=m"(mxcsr));
    mxcsr |= 0x8000;
    asm volatile("ldmxcsr %0" : : "m"(mxcsr));
    return 0.0;
}

ELEMENT_ICON changer_icon = {
    .header = {.element_type = ELEMENT_TYPE_ICON, .resource_id = fixture::bitmap_icon_callback, .position = {0, 0},
               .gauge_header = &fp_changer_header},
    .source_var = {.id = 0},
    .callback = flush_to_zero_cb,
    .icon_count = 1,
};

ELEMENT_HEADER* root_next[] = {&changer_icon.header, nullptr};

ELEMENT_STATIC_IMAGE root = {
    .header = {.element_type = ELEMENT_TYPE_STATIC_IMAGE, .resource_id = fixture::bitmap_root_610, .position = {0, 0},
               .gauge_header = &fp_changer_header, .next_list = root_next},
};

} // namespace

ELEMENT_HEADER* fp_changer_element_list[] = {&root.header, nullptr};
MOUSERECT fp_changer_mouse_rect[] = {mouse_parent({0, 0, 0, 0}), mouse_end_parent(), mouse_end_of_list()};
GAUGEHDR fp_changer_header = gauge_header_610<routines>("FpChanger", 40);
GAUGESLINKAGE Linkage = module_linkage(fp_changer_header);
