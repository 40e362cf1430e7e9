// Loading a module for a subcommand and picking its gauge.
#pragma once

#include <memory>
#include <string>

#include "bench/host/gauge_host.h"

namespace gaugebench {

struct LoadedGauge {
    std::unique_ptr<bench::Module> module;
    GAUGEHDR* gauge = nullptr;
    std::string gauge_name;
};

// Loads `path` and finds the gauge called `name` (the first when empty).
// On failure the module is empty and `error` says why in one sentence.
LoadedGauge load_gauge(const std::string& path, const std::string& name, std::string& error);

// The path as Windows takes it: absolute, with backslashes.
std::string windows_path(const std::string& path);

} // namespace gaugebench
