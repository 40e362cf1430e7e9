// The seven standard routines of a version-610 gauge. Each hands the gauge's
// root element to its panel service; install and kill also install, register
// and unregister the gauge's mouse areas, because a 610 header has no field
// for the mouse table.
//
// Bind them to one gauge's records:
//     using routines = standard_routines_610<my_gauge_header, my_element_list, my_mouse_rect>;
// and name routines::query ... routines::kill in the header.
#pragma once

#include "host_image.h"
#include "panel_services.h"

template <GAUGEHDR& Gauge, ELEMENT_HEADER** ElementList, MOUSERECT* MouseTable>
struct standard_routines_610 {
    static constexpr ELEMENT_HEADER** element_list = ElementList;
    static ELEMENT_HEADER* root() { return ElementList[0]; }

    // Query reaches the root through the header, as the host filled nothing yet.
    static void GAUGE_CALL query() { panel::services().element_list_query(Gauge.elements_list[0]); }

    // The order matters: the mouse areas need the size of the root image, which
    // exists only once element_list_install has loaded it.
    static void GAUGE_CALL install(void* resource_handle) {
        panel::services().element_list_install(root(), resource_handle);
        auto* background = reinterpret_cast<ELEMENT_STATIC_IMAGE*>(root());
        panel::services().mouse_list_install(MouseTable, &Gauge, installed_image_size(*background));
        panel::services().mouse_list_register(MouseTable, &Gauge);
    }

    static void GAUGE_CALL initialize() { panel::services().element_list_initialize(root()); }
    static void GAUGE_CALL update() { panel::services().element_list_update(root()); }
    static void GAUGE_CALL generate(uint32_t phase) { panel::services().element_list_generate(root(), phase); }
    static void GAUGE_CALL draw() { panel::services().element_list_plot(root()); }

    // Mouse dispatch stops before the tree it reads is released.
    static void GAUGE_CALL kill() {
        panel::services().mouse_list_unregister(MouseTable, &Gauge);
        panel::services().element_list_kill(root());
    }
};

// A version-610 header naming `Routines` (a standard_routines_610 binding);
// `update` replaces the standard update routine where a gauge has its own,
// which begins with Routines::update. Every other word is zero.
template <class Routines>
constexpr GAUGEHDR gauge_header_610(const char* gauge_name, uint32_t size_x_mm,
                                    PUPDATE_ROUTINE update = Routines::update) {
    return {
        .gauge_header_version = GAUGE_HEADER_VERSION_610,
        .gauge_name = gauge_name,
        .elements_list = Routines::element_list,
        .query_routine = Routines::query,
        .install_routine = Routines::install,
        .initialize_routine = Routines::initialize,
        .update_routine = update,
        .generate_routine = Routines::generate,
        .draw_routine = Routines::draw,
        .kill_routine = Routines::kill,
        .reserved = nullptr,
        .size_x_mm = size_x_mm,
        .zero_words = {},
        .mouse_rect = nullptr,
        .gauge_callback = nullptr,
    };
}
