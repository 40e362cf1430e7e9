// The panel file: plain text that a gauge author writes, describing an
// instrument panel (its size, its background) and the gauges on it, one line
// each (documented in docs/panels.md). Parsing is pure: it reads text and
// gives either the whole description or every bad line, so that a bad line
// is refused before any module is loaded. A panel file read from disk
// (PanelFile) is the one place that resolves the paths it names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bench::panels {

struct GaugeLine {
    int line = 0;            // 1-based line number in the file
    std::string module;      // the module file as written (relative to the panel file)
    std::string gauge;       // the gauge's name inside the module
    int32_t x = 0, y = 0;    // its top-left corner, panel pixels
    int32_t width = 0;       // its width on the panel, 0 when not given
    int32_t height = 0;      // its height on the panel, 0 when not given
};

struct PanelDescription {
    int32_t width = 0, height = 0;
    uint32_t background_colour = 0;  // 0x00RRGGBB; black when not given
    std::string background_picture;  // a PNG file as written, empty for none
    int background_line = 0;
    std::vector<GaugeLine> gauges;   // in the file's order: drawing and calling order
};

struct PanelParseError {
    int line;
    std::string message; // what was expected, one sentence without the location
};

struct PanelParse {
    PanelDescription panel;
    std::vector<PanelParseError> errors; // empty when the panel may be loaded
};

PanelParse parse_panel(const std::string& text);

// Whether `path` names a panel file rather than a module (its extension is
// .panel).
bool is_panel_file(const std::string& path);

// A module a panel file names: its path resolved, and the line that first
// names it.
struct PanelModule {
    std::string path;
    int line = 0;
};

// A panel file as read from disk: its parse, and where the paths it names
// lead. Every command and the live bench read a panel file through it.
struct PanelFile {
    std::string path; // the file as given
    PanelParse parse;

    // Where a path written in the file leads: as written when absolute,
    // else beside the panel file.
    std::string resolved(const std::string& written) const;
    // Every module the file names, resolved, each once (however it is
    // spelled), in the order the file first names them.
    std::vector<PanelModule> modules() const;
    // Each bad line as "FILE:LINE: sentence", in the file's order.
    std::vector<std::string> bad_lines() const;
};

// Reads and parses the panel file at `path`. Throws Error with one sentence
// when the file cannot be read.
PanelFile read_panel_file(const std::string& path);

// Bounds a panel file may ask for.
constexpr int32_t max_panel_coordinate = 100000;

} // namespace bench::panels
