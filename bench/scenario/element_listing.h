// What a gauge is made of, as the host installed it: its elements in drawing
// order, with the index that `expect text` names them by
// (`gaugebench run MODULE --list-elements`), and its mouse areas in table
// order, each named by its label (`gaugebench run MODULE --list`).
#pragma once

#include <string>

#include "bench/host/gauge_host.h"

namespace gaugebench {

// One line per element: index, type, bitmap resource, position, image flags
// and what the last update made of it (icon value, slider offset, text).
std::string element_listing(const bench::GaugeSession& session);

// One line per parent and child area: its label, its box in gauge pixels,
// its mouse flags, cursor and help id, and what a click does (an event the
// host sends, or a call of the module's mouse function). Empty-table note
// for a gauge without areas.
std::string mouse_area_listing(const bench::GaugeSession& session);

// One line about the gauge: its label, header version and size in pixels.
std::string gauge_line(const bench::GaugeSession& session);

} // namespace gaugebench
