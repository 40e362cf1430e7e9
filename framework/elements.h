// Element, host-variable, failure and pixel records: the declarative data from
// which the host builds, updates and draws a gauge.
//
// Layout rules for every record here: 4-byte packing, 32-bit words, pointers
// 32 bits, a FLOAT64 may start on any 4-byte boundary. Fields marked
// "host-owned" are zero in the module's static records; the host fills them at
// install and keeps them current until kill. Fields named `zero_*` are zero in
// every record, and neither side gives them a meaning.
#pragma once

#include "abi.h"

struct GAUGEHDR;

#pragma pack(push, 4)

// A pixel position or size: x to the right, y downward, from a gauge's
// top-left corner.
struct PIXPOINT {
    int32_t x;
    int32_t y;
};
GAUGE_ASSERT_WORDS(PIXPOINT, 2);
GAUGE_ASSERT_WORD(PIXPOINT, y, 2);

// One host simulation variable. The module sets `id`; the host writes the rest
// during its element update and in lookup_var.
struct MODULE_VAR {
    uint32_t id;            // host variable number; 0 = no variable
    void* var_reference;    // host-owned
    uint32_t var_type;      // host-owned
    FLOAT64 value;          // host-owned: the current value
    FLOAT64 previous_value; // host-owned: the value at the previous refresh
};
GAUGE_ASSERT_WORDS(MODULE_VAR, 7);
GAUGE_ASSERT_WORD(MODULE_VAR, var_reference, 2);
GAUGE_ASSERT_WORD(MODULE_VAR, var_type, 3);
GAUGE_ASSERT_WORD(MODULE_VAR, value, 4);
GAUGE_ASSERT_WORD(MODULE_VAR, previous_value, 6);

// How an element reacts while a host failure is active. A list ends with an
// all-zero record; a list of just that record means "no reaction".
struct FAILURE_RECORD {
    uint32_t failure_key; // host failure number; 0 ends the list
    uint32_t action;      // what the host does to the element meanwhile
    uint32_t zero_word;
};
GAUGE_ASSERT_WORDS(FAILURE_RECORD, 3);
GAUGE_ASSERT_WORD(FAILURE_RECORD, action, 2);

enum GAUGE_ELEMENT_TYPE : uint32_t {
    ELEMENT_TYPE_STATIC_IMAGE = 0,
    ELEMENT_TYPE_STRING = 2,
    ELEMENT_TYPE_SLIDER = 3,
    ELEMENT_TYPE_ICON = 4,
};

// Image flags: drawing options that the host applies.
enum IMAGE_FLAGS : uint32_t {
    IMAGE_USE_TRANSPARENCY = 0x1,     // the host's transparent colour is left out
    IMAGE_USE_ERASE = 0x2,            // previous drawing erased before redrawing
    IMAGE_USE_BRIGHT = 0x4,           // full brightness whatever the panel lighting
    IMAGE_HOST_OPTION_BIT14 = 0x4000, // host drawing option; the panel's unlit legends carry it
    IMAGE_HIDDEN = 0x40000000,        // not drawn; a module may flip it at run time
};

// Special-instrumentation flags.
enum ASI_FLAGS : uint32_t {
    ASI_ALT_MANUALLY_TUNABLE = 0x1,
    ASI_HEADING_MANUALLY_TUNABLE = 0x2,
};

// The first fifteen words of every element record.
struct ELEMENT_HEADER {
    GAUGE_ELEMENT_TYPE element_type;
    int32_t resource_id;       // bitmap resource number; -1 for none (strings)
    PIXPOINT position;         // top-left of the bitmap or text box
    PIXPOINT previous_position; // host-owned
    PIXPOINT offset;           // host-owned
    GAUGEHDR* gauge_header;    // the gauge this element belongs to
    ELEMENT_HEADER* previous_element; // host-owned
    ELEMENT_HEADER** next_list; // NULL-terminated elements drawn over this one, or NULL
    FAILURE_RECORD* failure_records; // or NULL: no failure reaction
    uint32_t image_flags;      // IMAGE_FLAGS
    uint32_t asi_flags;        // ASI_FLAGS
    uint32_t reserved;
};
GAUGE_ASSERT_WORDS(ELEMENT_HEADER, 15);
GAUGE_ASSERT_WORD(ELEMENT_HEADER, resource_id, 2);
GAUGE_ASSERT_WORD(ELEMENT_HEADER, position, 3);
GAUGE_ASSERT_WORD(ELEMENT_HEADER, previous_position, 5);
GAUGE_ASSERT_WORD(ELEMENT_HEADER, offset, 7);
GAUGE_ASSERT_WORD(ELEMENT_HEADER, gauge_header, 9);
GAUGE_ASSERT_WORD(ELEMENT_HEADER, previous_element, 10);
GAUGE_ASSERT_WORD(ELEMENT_HEADER, next_list, 11);
GAUGE_ASSERT_WORD(ELEMENT_HEADER, failure_records, 12);
GAUGE_ASSERT_WORD(ELEMENT_HEADER, image_flags, 13);
GAUGE_ASSERT_WORD(ELEMENT_HEADER, asi_flags, 14);
GAUGE_ASSERT_WORD(ELEMENT_HEADER, reserved, 15);

// Element callback of icons and sliders.
// Called by: the host, inside element_list_update, after it has refreshed
// `var` (the element's own source-variable field).
// May: read `var->value` and the module's own data. Must not write the record.
// Returns: the element's value (an icon: 0 shows, -1 hides; a slider: the axis
// value that the host multiplies by the axis scale).
using PMODULE_VAR_CALLBACK = FLOAT64(GAUGE_CALL*)(MODULE_VAR* var);

// Element callback of strings.
// Called by: the host, inside element_list_update, with the refreshed value of
// the string's first source variable; only after install.
// May: write the text of its own string element, NUL-terminated and at most
// `char_count` characters, into that element's `text_buffer`; call lookup_var.
// Returns: the value it displayed.
using PSTRING_CALLBACK = FLOAT64(GAUGE_CALL*)(FLOAT64 value);

// Static image (type 0). The record is 20 words in a version-610 module and
// 24 words in a version-700 module; the tail is zero either way.
template <uint32_t TailWords>
struct ELEMENT_STATIC_IMAGE_T {
    ELEMENT_HEADER header;
    // Host-owned: after element_list_install, the host's record of the loaded
    // bitmap; its second and third words are the width and height in pixels.
    void* image_reference;
    uint32_t zero_tail[TailWords];
};
using ELEMENT_STATIC_IMAGE = ELEMENT_STATIC_IMAGE_T<4>;     // version-610 modules
using ELEMENT_STATIC_IMAGE_700 = ELEMENT_STATIC_IMAGE_T<8>; // version-700 modules
GAUGE_ASSERT_WORDS(ELEMENT_STATIC_IMAGE, 20);
GAUGE_ASSERT_WORDS(ELEMENT_STATIC_IMAGE_700, 24);
GAUGE_ASSERT_WORD(ELEMENT_STATIC_IMAGE, image_reference, 16);
GAUGE_ASSERT_WORD(ELEMENT_STATIC_IMAGE_700, image_reference, 16);

// Icon (type 4): one picture, shown for value 0 and hidden for value -1.
struct ELEMENT_ICON {
    ELEMENT_HEADER header;
    MODULE_VAR source_var; // id 0 for none
    PMODULE_VAR_CALLBACK callback; // or NULL: the value is the variable's value
    uint32_t zero_words_a[5];
    uint32_t icon_count; // 1: the element's bitmap is picture 0
    uint32_t zero_words_b[4];
};
GAUGE_ASSERT_WORDS(ELEMENT_ICON, 33);
GAUGE_ASSERT_WORD(ELEMENT_ICON, source_var, 16);
GAUGE_ASSERT_WORD(ELEMENT_ICON, callback, 23);
GAUGE_ASSERT_WORD(ELEMENT_ICON, zero_words_a, 24);
GAUGE_ASSERT_WORD(ELEMENT_ICON, icon_count, 29);
GAUGE_ASSERT_WORD(ELEMENT_ICON, zero_words_b, 30);

// Slider (type 3): the bitmap is drawn moved by (x value * x scale,
// y value * y scale) pixels.
struct ELEMENT_SLIDER {
    ELEMENT_HEADER header;
    MODULE_VAR source_var_x; // id 0 for none
    PMODULE_VAR_CALLBACK callback_x;
    FLOAT64 scale_x; // pixels to the right per unit of the x value
    uint32_t zero_word;
    MODULE_VAR source_var_y;
    PMODULE_VAR_CALLBACK callback_y;
    FLOAT64 scale_y; // pixels downward per unit of the y value
    uint32_t zero_words[6];
};
GAUGE_ASSERT_WORDS(ELEMENT_SLIDER, 42);
GAUGE_ASSERT_WORD(ELEMENT_SLIDER, source_var_x, 16);
GAUGE_ASSERT_WORD(ELEMENT_SLIDER, callback_x, 23);
GAUGE_ASSERT_WORD(ELEMENT_SLIDER, scale_x, 24);
GAUGE_ASSERT_WORD(ELEMENT_SLIDER, zero_word, 26);
GAUGE_ASSERT_WORD(ELEMENT_SLIDER, source_var_y, 27);
GAUGE_ASSERT_WORD(ELEMENT_SLIDER, callback_y, 34);
GAUGE_ASSERT_WORD(ELEMENT_SLIDER, scale_y, 35);
GAUGE_ASSERT_WORD(ELEMENT_SLIDER, zero_words, 37);

// Windows colour value 0x00BBGGRR.
using COLORREF32 = uint32_t;

constexpr size_t GAUGE_FONT_FACE_BYTES = 32;

// String (type 2): text drawn by the host in a box; a callback writes it.
struct ELEMENT_STRING {
    ELEMENT_HEADER header; // resource id -1; position = top-left of the box
    MODULE_VAR source_var_1; // the variable the string shows
    MODULE_VAR source_var_2; // id 0
    MODULE_VAR source_var_3; // id 0
    uint32_t zero_words_a[9];
    PSTRING_CALLBACK callback;
    // Host-owned: after install, a buffer of `char_count` characters plus a
    // NUL, which the host draws from and the callback writes into.
    char* text_buffer;
    uint32_t zero_word_b;
    PIXPOINT box_size;
    uint32_t zero_words_c[2];
    COLORREF32 text_colour;
    COLORREF32 background_colour;
    COLORREF32 highlight_colour;
    uint32_t zero_words_d[7];
    char font_face[GAUGE_FONT_FACE_BYTES]; // NUL-padded ASCII
    int32_t font_weight;   // Windows font weight; 400 = normal
    uint32_t char_set;     // Windows character set; 1 = default
    uint32_t text_format;  // Windows DrawText flags
    uint32_t char_count;   // characters the display shows
    uint32_t zero_words_e[3];
};
GAUGE_ASSERT_WORDS(ELEMENT_STRING, 77);
GAUGE_ASSERT_WORD(ELEMENT_STRING, source_var_1, 16);
GAUGE_ASSERT_WORD(ELEMENT_STRING, source_var_2, 23);
GAUGE_ASSERT_WORD(ELEMENT_STRING, source_var_3, 30);
GAUGE_ASSERT_WORD(ELEMENT_STRING, zero_words_a, 37);
GAUGE_ASSERT_WORD(ELEMENT_STRING, callback, 46);
GAUGE_ASSERT_WORD(ELEMENT_STRING, text_buffer, 47);
GAUGE_ASSERT_WORD(ELEMENT_STRING, zero_word_b, 48);
GAUGE_ASSERT_WORD(ELEMENT_STRING, box_size, 49);
GAUGE_ASSERT_WORD(ELEMENT_STRING, zero_words_c, 51);
GAUGE_ASSERT_WORD(ELEMENT_STRING, text_colour, 53);
GAUGE_ASSERT_WORD(ELEMENT_STRING, background_colour, 54);
GAUGE_ASSERT_WORD(ELEMENT_STRING, highlight_colour, 55);
GAUGE_ASSERT_WORD(ELEMENT_STRING, zero_words_d, 56);
GAUGE_ASSERT_WORD(ELEMENT_STRING, font_face, 63);
GAUGE_ASSERT_WORD(ELEMENT_STRING, font_weight, 71);
GAUGE_ASSERT_WORD(ELEMENT_STRING, char_set, 72);
GAUGE_ASSERT_WORD(ELEMENT_STRING, text_format, 73);
GAUGE_ASSERT_WORD(ELEMENT_STRING, char_count, 74);
GAUGE_ASSERT_WORD(ELEMENT_STRING, zero_words_e, 75);

#pragma pack(pop)

// DrawText flags used by the gauges' strings.
enum GAUGE_TEXT_FORMAT : uint32_t {
    GAUGE_DT_CENTER = 0x1,
    GAUGE_DT_VCENTER = 0x4,
    GAUGE_DT_SINGLELINE = 0x20,
};

// Element records of every type begin with ELEMENT_HEADER, so a list holds
// header pointers. These give the header of a typed record for a list.
template <class Element>
constexpr ELEMENT_HEADER* element_list_entry(Element& element) { return &element.header; }
