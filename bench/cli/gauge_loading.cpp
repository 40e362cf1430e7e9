#include "bench/cli/gauge_loading.h"

#include <filesystem>

namespace gaugebench {

namespace {

std::string gauge_names(const bench::Module& module) {
    std::string names;
    for (const GAUGEHDR* gauge : module.gauges()) {
        names += (names.empty() ? "\"" : ", \"") + std::string(gauge->gauge_name ? gauge->gauge_name : "") + "\"";
    }
    return names.empty() ? "none" : names;
}

} // namespace

std::string windows_path(const std::string& path) {
    std::error_code ignored;
    std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    return (absolute.empty() ? std::filesystem::path(path) : absolute).make_preferred().string();
}

LoadedGauge load_gauge(const std::string& path, const std::string& name, std::string& error) {
    LoadedGauge loaded;
    loaded.module = bench::Module::load(windows_path(path), error);
    if (!loaded.module) return loaded;
    loaded.gauge = loaded.module->gauge(name);
    if (!loaded.gauge) {
        error = name.empty() ? path + " holds no gauge"
                             : path + " has no gauge named \"" + name + "\"; its gauges: " + gauge_names(*loaded.module);
        loaded.module.reset();
        return loaded;
    }
    loaded.gauge_name = loaded.gauge->gauge_name ? loaded.gauge->gauge_name : "";
    return loaded;
}

} // namespace gaugebench
