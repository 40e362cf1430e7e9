#include "gauges/sound/sound_gauge.h"

#include "framework/module.h"
#include "gauges/sound/vostrel_resources.h"

extern GAUGEHDR_700 sound_gauge_header;

namespace {

constexpr uint32_t image_flags_shown = IMAGE_USE_TRANSPARENCY | IMAGE_USE_ERASE;

} // namespace

ELEMENT_ICON sound_hidden_icon = {
    .header = {.element_type = ELEMENT_TYPE_ICON,
               .resource_id = SOUND_BITMAP_HIDDEN_ICON,
               .position = {0, 0},
               .gauge_header = &sound_gauge_header.common,
               .next_list = nullptr,
               .failure_records = nullptr,
               .image_flags = image_flags_shown | IMAGE_HIDDEN},
    .source_var = {.id = 0},
    .callback = nullptr,
    .icon_count = 1,
};

ELEMENT_HEADER* sound_icon_next[] = {&sound_hidden_icon.header, nullptr};

ELEMENT_ICON sound_icon = {
    .header = {.element_type = ELEMENT_TYPE_ICON,
               .resource_id = SOUND_BITMAP_ICON,
               .position = {0, 0},
               .gauge_header = &sound_gauge_header.common,
               .next_list = sound_icon_next,
               .failure_records = nullptr,
               .image_flags = image_flags_shown},
    .source_var = {.id = 0},
    .callback = nullptr,
    .icon_count = 1,
};

ELEMENT_HEADER* sound_backdrop_next[] = {&sound_icon.header, nullptr};

ELEMENT_STATIC_IMAGE_700 sound_backdrop = {
    .header = {.element_type = ELEMENT_TYPE_STATIC_IMAGE,
               .resource_id = SOUND_BITMAP_BACKDROP,
               .position = {0, 0},
               .gauge_header = &sound_gauge_header.common,
               .next_list = sound_backdrop_next,
               .failure_records = nullptr,
               .image_flags = image_flags_shown},
};

ELEMENT_HEADER* sound_element_list[] = {&sound_backdrop.header, nullptr};

// The child reaches past the 29 x 29 images: 43 x 73 pixels from the corner.
MOUSERECT sound_mouse_rects[] = {
    mouse_parent({0, 0, 0, 0}),
    mouse_child_function({0, 0, 43, 73}, CURSOR_UPARROW, MOUSE_LEFTSINGLE, sound_mouse_cb),
    mouse_end_parent(),
    mouse_end_of_list(),
};

GAUGEHDR_700 sound_gauge_header =
    gauge_header_700("Ombrev", 20, sound_element_list, sound_mouse_rects, sound_gauge_callback);

// The deinit entry is the same empty function as the init entry.
GAUGESLINKAGE Linkage = module_linkage(sound_gauge_header.common, module_init);

void GAUGE_CALL sound_gauge_callback(GAUGEHDR* /*gauge*/, int32_t service_code, uint32_t /*extra*/) {
    switch (service_code) {
    case PANEL_SERVICE_PRE_INSTALL: sound_load_slots(); break;
    case PANEL_SERVICE_PRE_UPDATE: sound_update_triggers(); break;
    case PANEL_SERVICE_PRE_KILL: sound_free_slots(); break;
    default: break;
    }
}

int32_t GAUGE_CALL sound_mouse_cb(PIXPOINT* /*point*/, uint32_t /*mouse_flags*/) { return 0; }
