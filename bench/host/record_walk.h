// The host's judgement of the records it walks: the walk of bench/records,
// then the first problem the host cannot live with, refused in one sentence
// for a gauge author (Error). The host refuses at load what it would trip
// over later, and again on what a module hands it at install and in
// mouse_list_install, since a module may change its records meanwhile.
#pragma once

#include <string>

#include "bench/records/model.h"
#include "framework/linkage.h"

namespace bench {
class Module;

namespace detail {

// `gauge "NAME"`; the header must have passed refuse_module.
std::string gauge_label(const GAUGEHDR& gauge);
// `element N (TYPE, resource R) of gauge "NAME"`.
std::string element_label(const records::Element& element, const GAUGEHDR& gauge);

// Refuses the first problem in the walk of a loaded module: its exports,
// Linkage, ImportTable, gauge-header list, and every gauge's header, element
// tree and (version 700) mouse-area table.
void refuse_module(const Module& module, const records::Model& model);

// The element tree of `gauge` from its root as it is now, walked and judged;
// only the root's tree is kept.
records::Gauge walk_tree(const Module& module, const GAUGEHDR& gauge);

// The mouse-area table that `gauge` hands to the host, walked and judged.
records::MouseTable walk_mouse(const Module& module, const MOUSERECT* table, const GAUGEHDR& gauge);

} // namespace detail
} // namespace bench
