// Loading a module for a subcommand and picking its gauge: the part of the
// host that every command loading a .gau goes through.
#pragma once

#include <memory>
#include <string>

#include "bench/host/gauge_host.h"

namespace bench::tool {

struct LoadedGauge {
    std::unique_ptr<Module> module;
    GAUGEHDR* gauge = nullptr; // never null
    std::string gauge_name;
};

// Loads `path` and finds the gauge called `name` (the first when empty).
// Throws Error with one sentence when the file is no gauge module or holds
// no such gauge.
LoadedGauge load_gauge(const std::string& path, const std::string& name);

// The gauge of `module` (loaded from `path`) called `name`, the first when
// empty. Throws Error with one sentence when it holds no such gauge.
GAUGEHDR* gauge_named(const Module& module, const std::string& path, const std::string& name);

// The path as Windows takes it: absolute, with backslashes.
std::string windows_path(const std::string& path);

} // namespace bench::tool
