// Mouse-area table: where a gauge can be clicked and what a click does.
//
// A table is read in order as a bracketed tree: a PARENT opens a group, its
// members (CHILD records and nested PARENT groups) follow, END_PARENT closes
// the nearest open parent, and EOL ends the table. The outermost parent has
// box (0,0,0,0); the host gives it the gauge's whole extent. Child boxes are
// relative to the enclosing parent's top-left corner.
#pragma once

#include "elements.h"

enum MOUSE_RECT_TYPE : uint32_t {
    MOUSE_RECT_EOL = 0,
    MOUSE_RECT_PARENT = 1,
    MOUSE_RECT_CHILD = 2,
    MOUSE_RECT_END_PARENT = 3,
};

enum CURSOR_TYPE : int32_t {
    CURSOR_NONE = -1,
    CURSOR_UPARROW = 1,
    CURSOR_DOWNARROW = 2,
    CURSOR_HAND = 5,
};

// Mouse actions an area reacts to.
enum MOUSE_FLAGS : uint32_t {
    MOUSE_DOWN_REPEAT = 0x00200000, // repeated while the button is held
    MOUSE_LEFTDRAG = 0x00800000,    // pointer moved with the left button held
    MOUSE_LEFTSINGLE = 0x20000000,  // a single press of the left button
};

// Mouse function of a child area.
// Called by: the host, while the gauge's mouse areas are live (between
// install and kill), for an action that the child's flags name.
// Gets: the pointer position, in gauge pixels with y from 0 at the top edge
// (the host's copy, valid for the call only), and the action's flag.
// May: send events with trigger_key_event and refresh variables with
// lookup_var. Returns: a truth value; every gauge here returns 0.
using PMOUSE_FUNCTION = int32_t(GAUGE_CALL*)(PIXPOINT* point, uint32_t mouse_flags);

#pragma pack(push, 4)

struct MOUSE_BOX {
    int32_t x, y, width, height;
};

struct MOUSERECT {
    MOUSE_RECT_TYPE rect_type;
    MOUSE_BOX box;
    CURSOR_TYPE cursor;
    uint32_t help_id;     // host tool-tip text; 0 = none
    uint32_t mouse_flags; // MOUSE_FLAGS; 0 on parents and end records
    uint32_t event_id;    // host event the host sends itself; 0 = none
    PMOUSE_FUNCTION mouse_function; // or NULL; never both with event_id
    void* data;           // NULL
};
GAUGE_ASSERT_WORDS(MOUSERECT, 11);
GAUGE_ASSERT_WORD(MOUSERECT, box, 2);
GAUGE_ASSERT_WORD(MOUSERECT, cursor, 6);
GAUGE_ASSERT_WORD(MOUSERECT, help_id, 7);
GAUGE_ASSERT_WORD(MOUSERECT, mouse_flags, 8);
GAUGE_ASSERT_WORD(MOUSERECT, event_id, 9);
GAUGE_ASSERT_WORD(MOUSERECT, mouse_function, 10);
GAUGE_ASSERT_WORD(MOUSERECT, data, 11);

#pragma pack(pop)

// Record makers for tables, so each row reads like its line in a table.
constexpr MOUSERECT mouse_parent(MOUSE_BOX box, uint32_t help_id = 0) {
    return {.rect_type = MOUSE_RECT_PARENT, .box = box, .cursor = CURSOR_NONE, .help_id = help_id,
            .mouse_flags = 0, .event_id = 0, .mouse_function = nullptr, .data = nullptr};
}
constexpr MOUSERECT mouse_child_event(MOUSE_BOX box, CURSOR_TYPE cursor, uint32_t mouse_flags,
                                      uint32_t event_id, uint32_t help_id = 0) {
    return {.rect_type = MOUSE_RECT_CHILD, .box = box, .cursor = cursor, .help_id = help_id,
            .mouse_flags = mouse_flags, .event_id = event_id, .mouse_function = nullptr, .data = nullptr};
}
constexpr MOUSERECT mouse_child_function(MOUSE_BOX box, CURSOR_TYPE cursor, uint32_t mouse_flags,
                                         PMOUSE_FUNCTION function, uint32_t help_id = 0) {
    return {.rect_type = MOUSE_RECT_CHILD, .box = box, .cursor = cursor, .help_id = help_id,
            .mouse_flags = mouse_flags, .event_id = 0, .mouse_function = function, .data = nullptr};
}
constexpr MOUSERECT mouse_end_parent() {
    return {.rect_type = MOUSE_RECT_END_PARENT, .box = {0, 0, 0, 0}, .cursor = CURSOR_NONE, .help_id = 0,
            .mouse_flags = 0, .event_id = 0, .mouse_function = nullptr, .data = nullptr};
}
constexpr MOUSERECT mouse_end_of_list() {
    return {.rect_type = MOUSE_RECT_EOL, .box = {0, 0, 0, 0}, .cursor = CURSOR_NONE, .help_id = 0,
            .mouse_flags = 0, .event_id = 0, .mouse_function = nullptr, .data = nullptr};
}
