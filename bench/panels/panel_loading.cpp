#include "bench/panels/panel_loading.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace bench::panels {
namespace fs = std::filesystem;
namespace {

std::string gauge_names(const Module& module) {
    std::string names;
    for (const GAUGEHDR* gauge : module.gauges()) names += (names.empty() ? "\"" : ", \"") + std::string(gauge->gauge_name) + "\"";
    return names.empty() ? "none" : names;
}

fs::path beside(const std::string& folder, const std::string& path) {
    const fs::path written(path);
    return written.is_absolute() ? written : fs::path(folder) / written;
}

std::string without_final_stop(std::string sentence) {
    while (!sentence.empty() && (sentence.back() == '.' || sentence.back() == ' ')) sentence.pop_back();
    return sentence;
}

} // namespace

std::string at_line(const std::string& file, int line, const std::string& message) {
    return file + ":" + std::to_string(line) + ": " + message;
}

bool is_panel_file(const std::string& path) { return fs::path(path).extension() == ".panel"; }

std::optional<LoadedPanel> load_panel(Host& host, const std::string& path, const PictureReader& read_picture,
                                      std::vector<std::string>& errors) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        errors.push_back("cannot read the panel file " + path + "; check its name.");
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    PanelParse parsed = parse_panel(text.str());
    for (const PanelParseError& bad : parsed.errors) errors.push_back(at_line(path, bad.line, bad.message));
    if (!parsed.errors.empty()) return std::nullopt;
    return load_panel(host, parsed.panel, path, fs::path(path).parent_path().string(), read_picture, errors);
}

std::optional<LoadedPanel> load_panel(Host& host, const PanelDescription& description, const std::string& file,
                                      const std::string& folder, const PictureReader& read_picture,
                                      std::vector<std::string>& errors) {
    LoadedPanel loaded;
    loaded.path = file;
    PanelBackground background;
    background.colour = description.background_colour;
    if (!description.background_picture.empty()) {
        std::string error;
        background.picture = read_picture(beside(folder, description.background_picture).string(), error);
        if (!background.picture) {
            errors.push_back(at_line(file, description.background_line, without_final_stop(error) + "."));
            return std::nullopt;
        }
    }
    loaded.panel = std::make_unique<Panel>(host, description.width, description.height, std::move(background));

    std::map<std::string, Module*> by_path; // each module once, by its full path
    std::map<const GAUGEHDR*, int> placed_on;
    for (const GaugeLine& line : description.gauges) {
        std::error_code ignored;
        const fs::path module_path = beside(folder, line.module);
        const std::string key = fs::weakly_canonical(module_path, ignored).generic_string();
        Module*& module = by_path[key];
        if (module == nullptr) {
            std::string error;
            std::unique_ptr<Module> fresh = Module::load(module_path.string(), error);
            if (!fresh) {
                errors.push_back(at_line(file, line.line, without_final_stop(error) + "."));
                return std::nullopt;
            }
            host.attach(*fresh);
            module = fresh.get();
            loaded.modules.push_back(std::move(fresh));
        }
        GAUGEHDR* gauge = module->gauge(line.gauge);
        if (gauge == nullptr) {
            errors.push_back(at_line(file, line.line, line.module + " has no gauge named \"" + line.gauge +
                                                          "\"; its gauges: " + gauge_names(*module) + "."));
            return std::nullopt;
        }
        if (auto first = placed_on.find(gauge); first != placed_on.end()) {
            errors.push_back(at_line(file, line.line,
                                     "gauge \"" + line.gauge + "\" of " + line.module + " is already placed on line " +
                                         std::to_string(first->second) +
                                         "; its records hold the host-owned fields of one instance, so a panel "
                                         "can hold each gauge once."));
            return std::nullopt;
        }
        try {
            loaded.panel->place(*module, gauge, {line.x, line.y}, {line.width, line.height});
        } catch (const Error& error) {
            errors.push_back(at_line(file, line.line, error.what()));
            return std::nullopt;
        }
        placed_on[gauge] = line.line;
        loaded.lines.push_back(line.line);
    }
    return loaded;
}

} // namespace bench::panels
