// The module's two exports and its empty entries. Include in the one source
// file of a gauge that defines `Linkage`:
//
//     GAUGESLINKAGE Linkage = module_linkage(my_gauge_header);
//
// ImportTable is defined once in the framework; the library entry returns 1
// for every reason and does nothing else.
#pragma once

#include "panel_services.h"

GAUGE_EXPORT GAUGESLINKAGE Linkage;

// Empty module entries; the host may call them or not.
void GAUGE_CALL module_init();
void GAUGE_CALL module_deinit();

// The module record of a module that carries the one gauge `gauge`.
constexpr GAUGESLINKAGE module_linkage(GAUGEHDR& gauge, PMODULE_ENTRY deinit = module_deinit) {
    return {
        .module_id = GAUGE_MODULE_ID,
        .module_init = module_init,
        .module_deinit = deinit,
        .module_flags = 0,
        .module_status = 0,
        .module_version = 0,
        .gauge_headers = {&gauge, nullptr},
    };
}
