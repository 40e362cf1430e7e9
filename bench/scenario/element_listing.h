// The gauge's elements in drawing order, with the index that `expect text`
// names them by: `gaugebench run MODULE --list-elements`.
#pragma once

#include <string>

#include "bench/host/gauge_host.h"

namespace gaugebench {

// One line per element: index, type, bitmap resource, position, image flags
// and what the last update made of it (icon value, slider offset, text).
std::string element_listing(const bench::GaugeSession& session);

} // namespace gaugebench
