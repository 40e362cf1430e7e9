#include "bench/panels/panel_loading.h"

#include <filesystem>
#include <map>
#include <ostream>

#include "bench/host/gauge_loading.h"
#include "bench/tool/text.h"

namespace bench::panels {
namespace fs = std::filesystem;
namespace {

} // namespace

std::optional<LoadedPanel> load_panel(Host& host, const std::string& path, const PictureReader& read_picture,
                                      std::vector<std::string>& errors) {
    try {
        return load_panel(host, read_panel_file(path), read_picture, errors);
    } catch (const Error& unreadable) {
        errors.push_back(unreadable.what());
        return std::nullopt;
    }
}

std::optional<LoadedPanel> load_panel(Host& host, const PanelFile& panel_file, const PictureReader& read_picture,
                                      std::vector<std::string>& errors) {
    if (!panel_file.parse.errors.empty()) {
        for (std::string& bad : panel_file.bad_lines()) errors.push_back(std::move(bad));
        return std::nullopt;
    }
    const PanelDescription& description = panel_file.parse.panel;
    const std::string& file = panel_file.path;
    LoadedPanel loaded;
    loaded.path = file;
    PanelBackground background;
    background.colour = description.background_colour;
    if (!description.background_picture.empty()) {
        try {
            background.picture = read_picture(panel_file.resolved(description.background_picture));
        } catch (const Error& error) {
            errors.push_back(tool::located(file, description.background_line, tool::with_full_stop(error.what())));
            return std::nullopt;
        }
    }
    loaded.panel = std::make_unique<Panel>(host, description.width, description.height, std::move(background));

    std::map<std::string, Module*> by_path; // each module once, by its full path
    std::map<const GAUGEHDR*, int> placed_on;
    for (const GaugeLine& line : description.gauges) {
        std::error_code ignored;
        const fs::path module_path = panel_file.resolved(line.module);
        const std::string key = fs::weakly_canonical(module_path, ignored).generic_string();
        Module*& module = by_path[key];
        if (module == nullptr) {
            std::string error;
            std::unique_ptr<Module> fresh = Module::load(module_path.string(), error);
            if (!fresh) {
                errors.push_back(tool::located(file, line.line, tool::with_full_stop(error)));
                return std::nullopt;
            }
            host.attach(*fresh);
            module = fresh.get();
            loaded.modules.push_back(std::move(fresh));
        }
        GAUGEHDR* gauge = nullptr;
        try {
            gauge = tool::gauge_named(*module, line.module, line.gauge);
        } catch (const Error& error) {
            errors.push_back(tool::located(file, line.line, error.what()));
            return std::nullopt;
        }
        if (auto first = placed_on.find(gauge); first != placed_on.end()) {
            errors.push_back(tool::located(file, line.line,
                                     "gauge \"" + line.gauge + "\" of " + line.module + " is already placed on line " +
                                         std::to_string(first->second) +
                                         "; its records hold the host-owned fields of one instance, so a panel "
                                         "can hold each gauge once."));
            return std::nullopt;
        }
        try {
            loaded.panel->place(*module, gauge, {line.x, line.y}, {line.width, line.height});
        } catch (const Error& error) {
            errors.push_back(tool::located(file, line.line, error.what()));
            return std::nullopt;
        }
        placed_on[gauge] = line.line;
        loaded.lines.push_back(line.line);
    }
    return loaded;
}

LoadedPanel open_panel(Host& host, const std::string& path, const std::string& gauge_name,
                       const PictureReader& read_picture, std::ostream& err) {
    LoadedPanel loaded;
    if (!is_panel_file(path)) {
        tool::LoadedGauge alone = tool::load_gauge(path, gauge_name);
        host.attach(*alone.module);
        loaded.path = path;
        loaded.panel = Panel::of_one(host, *alone.module, alone.gauge);
        loaded.modules.push_back(std::move(alone.module));
        loaded.lines.push_back(0);
        return loaded;
    }
    if (!gauge_name.empty()) throw Error("--gauge picks a gauge of a module; a panel file names its gauges itself.");
    std::vector<std::string> errors;
    std::optional<LoadedPanel> panel = load_panel(host, path, read_picture, errors);
    if (panel) return std::move(*panel);
    if (errors.size() == 1) throw Error(errors.front());
    for (const std::string& error : errors) err << error << "\n";
    throw Error(std::to_string(errors.size()) + " bad lines in " + path + "; nothing was loaded.");
}

} // namespace bench::panels
