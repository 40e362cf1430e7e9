// How host and module find each other: the module record `Linkage`, the
// import table `ImportTable` (both exported by name as data), and the host's
// panel-services table.
#pragma once

#include "gauge_header.h"

// Module init and deinit entries. Called by: the host, if it wishes, after it
// has filled the import table and before it unloads the module. They do nothing.
using PMODULE_ENTRY = void(GAUGE_CALL*)();

constexpr uint32_t GAUGE_MODULE_ID = 0x13;

#pragma pack(push, 4)

// The module record. Its gauge-header list is inline and ends with NULL; each
// of our modules carries one gauge, so the list is that header and the NULL.
// A host reading another module's record must walk the list to its NULL.
struct GAUGESLINKAGE {
    uint32_t module_id; // GAUGE_MODULE_ID
    PMODULE_ENTRY module_init;
    PMODULE_ENTRY module_deinit;
    uint32_t module_flags;   // 0
    uint32_t module_status;  // 0
    uint32_t module_version; // 0
    GAUGEHDR* gauge_headers[2]; // the gauge, then NULL
};
GAUGE_ASSERT_WORDS(GAUGESLINKAGE, 8);
GAUGE_ASSERT_WORD(GAUGESLINKAGE, module_init, 2);
GAUGE_ASSERT_WORD(GAUGESLINKAGE, module_deinit, 3);
GAUGE_ASSERT_WORD(GAUGESLINKAGE, module_flags, 4);
GAUGE_ASSERT_WORD(GAUGESLINKAGE, module_status, 5);
GAUGE_ASSERT_WORD(GAUGESLINKAGE, module_version, 6);
GAUGE_ASSERT_WORD(GAUGESLINKAGE, gauge_headers, 7);

#pragma pack(pop)

// ---------------------------------------------------------------------------
// The host's panel services. Every entry is called by a module on the host's
// panel thread, from inside a call the host made into the module. No module
// looks at a result: every service returns the host's status word, unused.

// root: the gauge's root element (first entry of its element list).
using PELEMENT_LIST_QUERY = int32_t(GAUGE_CALL*)(ELEMENT_HEADER* root);
// Loads the tree's bitmaps through `resource_handle` and fills the host-owned
// fields: the root's image reference, every string's text buffer, ...
using PELEMENT_LIST_INSTALL = int32_t(GAUGE_CALL*)(ELEMENT_HEADER* root, void* resource_handle);
using PELEMENT_LIST_INITIALIZE = int32_t(GAUGE_CALL*)(ELEMENT_HEADER* root);
// Refreshes every element's source variables and calls the elements' callbacks.
using PELEMENT_LIST_UPDATE = int32_t(GAUGE_CALL*)(ELEMENT_HEADER* root);
using PELEMENT_LIST_GENERATE = int32_t(GAUGE_CALL*)(ELEMENT_HEADER* root, uint32_t phase);
using PELEMENT_LIST_PLOT = int32_t(GAUGE_CALL*)(ELEMENT_HEADER* root);
// Releases all the host built for the tree at install.
using PELEMENT_LIST_KILL = int32_t(GAUGE_CALL*)(ELEMENT_HEADER* root);
// Builds the mouse areas of `table`; `size` points to the gauge's pixel width
// and height (the root image record's second and third words).
using PMOUSE_LIST_INSTALL = int32_t(GAUGE_CALL*)(MOUSERECT* table, GAUGEHDR* gauge, PIXPOINT* size);
using PMOUSE_LIST_REGISTER = int32_t(GAUGE_CALL*)(MOUSERECT* table, GAUGEHDR* gauge);
// Stops mouse dispatch; always called before element_list_kill.
using PMOUSE_LIST_UNREGISTER = int32_t(GAUGE_CALL*)(MOUSERECT* table, GAUGEHDR* gauge);
// Host events are numbered from here up; a number below names no host event.
constexpr uint32_t FIRST_HOST_EVENT = 0x10000;

// Applies host event `event_id` (at or above FIRST_HOST_EVENT) with `value`.
using PTRIGGER_KEY_EVENT = int32_t(GAUGE_CALL*)(uint32_t event_id, uint32_t value);
// Writes the current value of variable `var->id` (and the other host-owned
// fields) into `var`; the caller reads `var->value` right after.
using PLOOKUP_VAR = int32_t(GAUGE_CALL*)(MODULE_VAR* var);

#pragma pack(push, 4)

// The host's table of 32-bit entries at fixed positions. A module calls only
// the entries below; all others belong to the host and may be NULL in a
// substitute host. New hosts may have more entries after position 40.
struct PANELS {
    void* entries_0_to_23[24];
    PELEMENT_LIST_QUERY element_list_query;           // 24
    PELEMENT_LIST_INSTALL element_list_install;       // 25
    PELEMENT_LIST_INITIALIZE element_list_initialize; // 26
    PELEMENT_LIST_UPDATE element_list_update;         // 27
    PELEMENT_LIST_GENERATE element_list_generate;     // 28
    PELEMENT_LIST_PLOT element_list_plot;             // 29
    void* entry_30;
    PELEMENT_LIST_KILL element_list_kill;             // 31
    PMOUSE_LIST_INSTALL mouse_list_install;           // 32
    PMOUSE_LIST_REGISTER mouse_list_register;         // 33
    PMOUSE_LIST_UNREGISTER mouse_list_unregister;     // 34
    void* entry_35;
    PTRIGGER_KEY_EVENT trigger_key_event;             // 36
    void* entries_37_to_39[3];
    PLOOKUP_VAR lookup_var;                           // 40
};
GAUGE_ASSERT_WORDS(PANELS, 41);
#define GAUGE_ASSERT_PANEL_ENTRY(field, entry) \
    static_assert(offsetof(PANELS, field) == (entry) * 4, "PANELS::" #field " is not entry " #entry)
GAUGE_ASSERT_PANEL_ENTRY(element_list_query, 24);
GAUGE_ASSERT_PANEL_ENTRY(element_list_install, 25);
GAUGE_ASSERT_PANEL_ENTRY(element_list_initialize, 26);
GAUGE_ASSERT_PANEL_ENTRY(element_list_update, 27);
GAUGE_ASSERT_PANEL_ENTRY(element_list_generate, 28);
GAUGE_ASSERT_PANEL_ENTRY(element_list_plot, 29);
GAUGE_ASSERT_PANEL_ENTRY(element_list_kill, 31);
GAUGE_ASSERT_PANEL_ENTRY(mouse_list_install, 32);
GAUGE_ASSERT_PANEL_ENTRY(mouse_list_register, 33);
GAUGE_ASSERT_PANEL_ENTRY(mouse_list_unregister, 34);
GAUGE_ASSERT_PANEL_ENTRY(trigger_key_event, 36);
GAUGE_ASSERT_PANEL_ENTRY(lookup_var, 40);
#undef GAUGE_ASSERT_PANEL_ENTRY

// Import-table entry identifiers.
enum IMPORT_ID : uint32_t {
    IMPORT_ID_END = 0,
    IMPORT_ID_PANELS = 0x0F,
};

struct IMPORT_ENTRY {
    uint32_t id;   // IMPORT_ID
    void* table;   // NULL in the module; the host writes the table's address
};
GAUGE_ASSERT_WORDS(IMPORT_ENTRY, 2);

// Every module imports the panel services and nothing else.
struct IMPORT_TABLE {
    IMPORT_ENTRY panels; // {IMPORT_ID_PANELS, host's PANELS table}
    IMPORT_ENTRY end;    // {IMPORT_ID_END, NULL}
};
GAUGE_ASSERT_WORDS(IMPORT_TABLE, 4);

#pragma pack(pop)
