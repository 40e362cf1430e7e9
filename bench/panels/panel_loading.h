// A panel file made into a panel of the host: every module it names loaded
// once however many of its gauges it places, attached to the host, and every
// gauge placed in the file's order. Nothing is loaded when a line is bad.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/host/panel_host.h"
#include "bench/panels/panel_file.h"

namespace bench::panels {

// Reads a PNG picture; throws Error with one sentence when it cannot.
using PictureReader = std::function<Frame(const std::string& path)>;

struct LoadedPanel {
    std::string path;                             // the panel file as given
    std::vector<std::unique_ptr<Module>> modules; // in the order the file first names them
    std::unique_ptr<Panel> panel;                 // destroyed first: it kills its gauges
    std::vector<int> lines;                       // the file line of each placed gauge

    LoadedPanel() = default;
    LoadedPanel(LoadedPanel&&) = default;
    LoadedPanel& operator=(LoadedPanel&&) = default;
    ~LoadedPanel() { panel.reset(); }

    // Every module of the panel, as a crash guard watches them.
    std::vector<const Module*> module_list() const {
        std::vector<const Module*> list;
        for (const auto& module : modules) list.push_back(module.get());
        return list;
    }
};

// Loads the panel file at `path` into `host`. On failure returns nothing and
// `errors` holds every fault, each "FILE:LINE: sentence" (a bad line says
// what was expected; a module that is no gauge module, a gauge name the
// module does not hold, a gauge placed twice or entirely outside the panel
// says so), and nothing stays loaded.
std::optional<LoadedPanel> load_panel(Host& host, const std::string& path, const PictureReader& read_picture,
                                      std::vector<std::string>& errors);

// The same for a panel file already read (its bad lines are the faults).
std::optional<LoadedPanel> load_panel(Host& host, const PanelFile& panel_file, const PictureReader& read_picture,
                                      std::vector<std::string>& errors);

// What a command works on: the panel file at `path` (its extension is
// .panel), or a module alone, a panel of its one gauge (`gauge_name`, the
// first when empty) at its own size. Throws Error: one fault in its own
// sentence; several bad lines are written to `err`, one per line, and the
// Error counts them.
LoadedPanel open_panel(Host& host, const std::string& path, const std::string& gauge_name,
                       const PictureReader& read_picture, std::ostream& err);

} // namespace bench::panels
