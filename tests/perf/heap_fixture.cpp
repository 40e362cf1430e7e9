// PerfHeapFixture: a version-610 gauge that makes heap calls where no gauge
// may, so that the perf command's heap watch has something to find. Its
// update routine allocates and frees with the C runtime (2 calls), its draw
// routine with the kernel's heap (2 calls), and its one mouse function with
// the C runtime again (2 calls). Test-only; never a deliverable.
#include <windows.h>

#include <cstdlib>

#include "fixture_ids.h"
#include "framework/module.h"
#include "framework/standard_routines_610.h"

extern GAUGEHDR heap_fixture_header;
extern ELEMENT_HEADER* heap_fixture_element_list[];
extern MOUSERECT heap_fixture_mouse_rect[];
using routines = standard_routines_610<heap_fixture_header, heap_fixture_element_list, heap_fixture_mouse_rect>;

namespace {

// The pointer goes through a volatile, so the compiler cannot drop the pair.
void c_runtime_allocation() {
    void* volatile block = std::malloc(16);
    std::free(block);
}

void GAUGE_CALL heap_fixture_update() {
    routines::update();
    c_runtime_allocation();
}

void GAUGE_CALL heap_fixture_draw() {
    routines::draw();
    void* volatile block = HeapAlloc(GetProcessHeap(), 0, 16);
    HeapFree(GetProcessHeap(), 0, block);
}

int32_t GAUGE_CALL heap_fixture_mouse(PIXPOINT* /*point*/, uint32_t /*mouse_flags*/) {
    c_runtime_allocation();
    return 0;
}

ELEMENT_STATIC_IMAGE root = {
    .header = {.element_type = ELEMENT_TYPE_STATIC_IMAGE, .resource_id = fixture::bitmap_root_610,
               .position = {0, 0}, .gauge_header = &heap_fixture_header},
};

} // namespace

ELEMENT_HEADER* heap_fixture_element_list[] = {&root.header, nullptr};

MOUSERECT heap_fixture_mouse_rect[] = {
    mouse_parent({0, 0, 0, 0}),
    mouse_child_function({0, 0, 10, 10}, CURSOR_HAND, MOUSE_LEFTSINGLE, heap_fixture_mouse),
    mouse_end_parent(),
    mouse_end_of_list(),
};

GAUGEHDR heap_fixture_header = {
    .gauge_header_version = GAUGE_HEADER_VERSION_610,
    .gauge_name = "PerfHeapFixture",
    .elements_list = heap_fixture_element_list,
    .query_routine = routines::query,
    .install_routine = routines::install,
    .initialize_routine = routines::initialize,
    .update_routine = heap_fixture_update,
    .generate_routine = routines::generate,
    .draw_routine = heap_fixture_draw,
    .kill_routine = routines::kill,
    .reserved = nullptr,
    .size_x_mm = 40,
};

GAUGESLINKAGE Linkage = module_linkage(heap_fixture_header);
