#include "bench/host/gauge_loading.h"

#include <filesystem>

namespace bench::tool {

namespace {

std::string gauge_names(const Module& module) {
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

GAUGEHDR* gauge_named(const Module& module, const std::string& path, const std::string& name) {
    GAUGEHDR* gauge = module.gauge(name);
    if (!gauge) {
        throw Error(name.empty() ? path + " holds no gauge."
                                 : path + " has no gauge named \"" + name + "\"; its gauges: " + gauge_names(module) +
                                       ".");
    }
    return gauge;
}

LoadedGauge load_gauge(const std::string& path, const std::string& name) {
    LoadedGauge loaded;
    std::string error;
    loaded.module = Module::load(path, error);
    if (!loaded.module) throw Error(error);
    loaded.gauge = gauge_named(*loaded.module, path, name);
    loaded.gauge_name = loaded.gauge->gauge_name ? loaded.gauge->gauge_name : "";
    return loaded;
}

} // namespace bench::tool
