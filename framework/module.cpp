#include "module.h"

IMPORT_TABLE ImportTable = {
    .panels = {.id = IMPORT_ID_PANELS, .table = nullptr},
    .end = {.id = IMPORT_ID_END, .table = nullptr},
};

void GAUGE_CALL module_init() {}
// Kept apart from module_init so the two entries stay distinct functions.
void GAUGE_CALL module_deinit() { asm volatile(""); }

// Library entry: called by the system on process and thread attach and detach.
// Declared without <windows.h> so module code sees none of its names.
extern "C" int GAUGE_CALL DllMain(void* /*instance*/, unsigned long /*reason*/, void* /*reserved*/) { return 1; }
