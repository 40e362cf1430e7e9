// The gauge header: how the host knows a gauge. Two versions are in use:
//   610 (22 words): routines only; the install routine hands the mouse table
//                   to the host itself.
//   700 (30 words): adds the mouse-area table (word 21) and a gauge callback
//                   (word 22) that the host tells of each phase.
// Words 11 and 13-20 (and 23-30 in 700) are zero; no module code reads 11-30.
#pragma once

#include "mouse.h"

// The seven standard routines. Called by: the host, on its panel thread, in
// the order query, install, initialize, then per frame update, generate,
// draw, and finally kill. Each hands the root element to its panel service.
using PQUERY_ROUTINE = void(GAUGE_CALL*)();
// Gets the module's resource handle, which it passes on unchanged and keeps not.
using PINSTALL_ROUTINE = void(GAUGE_CALL*)(void* resource_handle);
using PINITIALIZE_ROUTINE = void(GAUGE_CALL*)();
using PUPDATE_ROUTINE = void(GAUGE_CALL*)();
// Gets the host's phase, passed on unchanged.
using PGENERATE_ROUTINE = void(GAUGE_CALL*)(uint32_t phase);
using PDRAW_ROUTINE = void(GAUGE_CALL*)();
using PKILL_ROUTINE = void(GAUGE_CALL*)();

// Service codes the host sends to a version-700 gauge callback.
enum PANEL_SERVICE : int32_t {
    PANEL_SERVICE_PRE_INSTALL = 2, // before install
    PANEL_SERVICE_PRE_UPDATE = 6,  // before each update
    PANEL_SERVICE_PRE_KILL = 12,   // before kill
};

// Gauge callback (version 700). Called by: the host before install, before
// every update and before kill, with the code of the phase, and possibly with
// other codes, which a gauge ignores. `gauge` and `extra` may be anything.
using PGAUGE_CALLBACK = void(GAUGE_CALL*)(struct GAUGEHDR* gauge, int32_t service_code, uint32_t extra);

enum GAUGE_HEADER_VERSION : uint32_t {
    GAUGE_HEADER_VERSION_610 = 610,
    GAUGE_HEADER_VERSION_700 = 700,
};

#pragma pack(push, 4)

// The 22 words common to both versions; a version-610 header is exactly this.
struct GAUGEHDR {
    uint32_t gauge_header_version;  // GAUGE_HEADER_VERSION
    const char* gauge_name;         // selects the gauge in the panel configuration
    ELEMENT_HEADER** elements_list; // the root element, then NULL
    PQUERY_ROUTINE query_routine;
    PINSTALL_ROUTINE install_routine;
    PINITIALIZE_ROUTINE initialize_routine;
    PUPDATE_ROUTINE update_routine;
    PGENERATE_ROUTINE generate_routine;
    PDRAW_ROUTINE draw_routine;
    PKILL_ROUTINE kill_routine;
    void* reserved;                 // NULL
    uint32_t size_x_mm;             // default width on the panel, millimetres
    uint32_t zero_words[8];
    MOUSERECT* mouse_rect;          // 700: the gauge's table; 610: NULL
    PGAUGE_CALLBACK gauge_callback; // 700: the callback; 610: NULL
};
GAUGE_ASSERT_WORDS(GAUGEHDR, 22);
GAUGE_ASSERT_WORD(GAUGEHDR, gauge_name, 2);
GAUGE_ASSERT_WORD(GAUGEHDR, elements_list, 3);
GAUGE_ASSERT_WORD(GAUGEHDR, query_routine, 4);
GAUGE_ASSERT_WORD(GAUGEHDR, install_routine, 5);
GAUGE_ASSERT_WORD(GAUGEHDR, initialize_routine, 6);
GAUGE_ASSERT_WORD(GAUGEHDR, update_routine, 7);
GAUGE_ASSERT_WORD(GAUGEHDR, generate_routine, 8);
GAUGE_ASSERT_WORD(GAUGEHDR, draw_routine, 9);
GAUGE_ASSERT_WORD(GAUGEHDR, kill_routine, 10);
GAUGE_ASSERT_WORD(GAUGEHDR, reserved, 11);
GAUGE_ASSERT_WORD(GAUGEHDR, size_x_mm, 12);
GAUGE_ASSERT_WORD(GAUGEHDR, zero_words, 13);
GAUGE_ASSERT_WORD(GAUGEHDR, mouse_rect, 21);
GAUGE_ASSERT_WORD(GAUGEHDR, gauge_callback, 22);

// A version-700 header: the common words and eight more zero words.
struct GAUGEHDR_700 {
    GAUGEHDR common;
    uint32_t zero_tail[8];
};
GAUGE_ASSERT_WORDS(GAUGEHDR_700, 30);
GAUGE_ASSERT_WORD(GAUGEHDR_700, zero_tail, 23);

#pragma pack(pop)

inline ELEMENT_HEADER* gauge_root(const GAUGEHDR& gauge) { return gauge.elements_list[0]; }
