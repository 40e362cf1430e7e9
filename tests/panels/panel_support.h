// What the panel tests share: panel files written into the work folder and
// loaded into a fresh host.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/panels/panel_loading.h"

namespace panel_test {

inline std::string work_path(const std::string& name) { return std::string(PANEL_WORK_DIR) + "/" + name; }

// Writes `text` as the panel file `name` in the work folder; returns its path.
inline std::string write_panel(const std::string& name, const std::string& text) {
    const std::string path = work_path(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Panel tests draw no background pictures.
inline bench::Frame no_pictures(const std::string& path) { throw bench::Error("cannot read " + path); }

// A module path as a panel file writes it, quoted.
inline std::string quoted(const std::string& path) { return "\"" + path + "\""; }

} // namespace panel_test
