// The one walk over a module's records, from its exports down to every
// element, failure list and mouse-area record, as the host walks them. It
// reads nothing unchecked (every read goes through the image view) and stops
// at the bounds of bounds.h everywhere; it writes down what it found, for the
// host to refuse and for the checks to judge.
#pragma once

#include <optional>
#include <string>

#include "bench/records/image_view.h"
#include "bench/records/model.h"

namespace bench::records {

struct WalkOptions {
    // A version-610 header has no word for its mouse table: look for the
    // table its install routine hands to mouse_list_install. A host learns
    // the table when the routine runs and skips this.
    bool find_610_mouse_tables = true;
};

// Why a DLL whose walk gave `model` is no gauge module at all, in one
// sentence naming `path` ("... exports no `Linkage` record, so it is no gauge
// module."); empty when it exports the module record.
std::optional<std::string> not_a_gauge_module(const Model& model, const std::string& path);

// Everything reachable from the module's exports.
Model walk_module(const ImageView& memory, const std::string& path, WalkOptions options = {});

// One gauge from its header at `header`, as walk_module walks each gauge:
// header, name, element tree, failure lists and (version 700) mouse table.
Gauge walk_gauge(const ImageView& memory, uint32_t header);

// The mouse-area table at `table`, which the gauge that `gauge_where` names
// hands to the host; nothing when `table` cannot be read at all.
std::optional<MouseTable> walk_mouse_table(const ImageView& memory, uint32_t table, const std::string& gauge_where);

} // namespace bench::records
