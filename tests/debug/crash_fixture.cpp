// CrashFixture: a gauge whose mouse function writes through a null pointer
// on a click, for the debugger's crash test; the line that crashes carries
// the marker the test looks for. Test-only.
#include "fixture_ids.h"
#include "framework/module.h"
#include "framework/standard_routines_610.h"

extern GAUGEHDR crash_fixture_header;
extern ELEMENT_HEADER* crash_fixture_element_list[];
extern MOUSERECT crash_fixture_mouse_rect[];
using routines = standard_routines_610<crash_fixture_header, crash_fixture_element_list, crash_fixture_mouse_rect>;

namespace {

int32_t* volatile nowhere = nullptr;

int32_t GAUGE_CALL crash_mouse_cb(PIXPOINT* point, uint32_t /*mouse_flags*/) {
    const int32_t height = point->y * 3;
    *nowhere = height; // the crash line
    return 0;
}

ELEMENT_STATIC_IMAGE root = {
    .header = {.element_type = ELEMENT_TYPE_STATIC_IMAGE, .resource_id = fixture::bitmap_root_610, .position = {0, 0},
               .gauge_header = &crash_fixture_header},
};

} // namespace

ELEMENT_HEADER* crash_fixture_element_list[] = {&root.header, nullptr};
MOUSERECT crash_fixture_mouse_rect[] = {
    mouse_parent({0, 0, 0, 0}),
    mouse_child_function({0, 0, 20, 20}, CURSOR_HAND, MOUSE_LEFTSINGLE, crash_mouse_cb),
    mouse_end_parent(),
    mouse_end_of_list(),
};
GAUGEHDR crash_fixture_header = gauge_header_610<routines>("CrashFixture", 40);
GAUGESLINKAGE Linkage = module_linkage(crash_fixture_header);
