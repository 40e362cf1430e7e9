#include "module.h"

IMPORT_TABLE ImportTable = {
    .panels = {.id = IMPORT_ID_PANELS, .table = nullptr},
    .end = {.id = IMPORT_ID_END, .table = nullptr},
};

void GAUGE_CALL module_init() {}
// Kept apart from module_init so the two entries stay distinct functions.
void GAUGE_CALL module_deinit() { asm volatile(""); }

// Library entry: called by the system on process and thread attach and detach.
// Declared without <windows.h> so module code sees none of its names. Left out
// of a checked build's coverage: threads start and end when the system
// pleases, and an edge passed at such a moment would make a guided stress run
// unrepeatable.
extern "C" [[gnu::no_sanitize_coverage]] int GAUGE_CALL DllMain(void* /*instance*/, unsigned long /*reason*/, void* /*reserved*/) { return 1; }
