#include "bench/panels/panel_file.h"

#include <filesystem>
#include <set>
#include <string_view>

#include "bench/host/panel_host.h"
#include "bench/tool/error.h"
#include "bench/tool/line_words.h"
#include "bench/tool/paths.h"
#include "bench/tool/text.h"
#include "bench/tool/values.h"

namespace bench::panels {
namespace {

using tool::LineError;

// The words of a line of a panel file, as every input file of the bench has them.
std::vector<std::string> words_of(std::string_view line) {
    std::vector<std::string> words;
    for (tool::Word& word : tool::split_words(tool::without_comment(line))) words.push_back(std::move(word.text));
    return words;
}

int32_t whole_number(const std::string& word, const char* what, int32_t min, int32_t max) {
    const std::optional<int32_t> value = tool::parse_int(word, min, max);
    if (!value) {
        throw LineError(std::string(what) + " is a whole number from " + std::to_string(min) + " to " +
                        std::to_string(max) + ", not `" + word + "`");
    }
    return *value;
}

constexpr const char* panel_form = "`panel WIDTH HEIGHT`";
constexpr const char* background_form = "`background #RRGGBB` or `background PICTURE.png`";
constexpr const char* gauge_form = "`gauge MODULE NAME at X Y [width W] [height H]`";

void read_panel(const std::vector<std::string>& words, PanelDescription& panel) {
    if (words.size() != 3) throw LineError(std::string("expected ") + panel_form + ", the panel's size in pixels");
    panel.width = whole_number(words[1], "WIDTH", 1, bench::max_panel_side);
    panel.height = whole_number(words[2], "HEIGHT", 1, bench::max_panel_side);
}

void read_background(const std::vector<std::string>& words, PanelDescription& panel, int line) {
    if (words.size() != 2) throw LineError(std::string("expected ") + background_form);
    if (std::optional<uint32_t> rgb = tool::parse_colour(words[1])) {
        panel.background_colour = *rgb;
    } else if (words[1].starts_with("#")) {
        throw LineError("a background colour is written #RRGGBB in hexadecimal, such as #1E2226, not " + tool::quoted(words[1], '`'));
    } else {
        panel.background_picture = words[1];
    }
    panel.background_line = line;
}

GaugeLine read_gauge(const std::vector<std::string>& words, int line) {
    const std::string expected = std::string("expected ") + gauge_form;
    if (words.size() < 6) {
        static const char* const parts[] = {"", "MODULE", "NAME", "at", "X", "Y"};
        throw LineError(expected + ": " + parts[words.size()] + " is missing");
    }
    if (words[3] != "at") throw LineError(expected + ": `at` comes after the gauge's name, not " + tool::quoted(words[3], '`'));
    GaugeLine gauge;
    gauge.line = line;
    gauge.module = words[1];
    gauge.gauge = words[2];
    gauge.x = whole_number(words[4], "X", -max_panel_coordinate, max_panel_coordinate);
    gauge.y = whole_number(words[5], "Y", -max_panel_coordinate, max_panel_coordinate);
    for (size_t i = 6; i < words.size(); i += 2) {
        const std::string& key = words[i];
        if (key != "width" && key != "height") {
            throw LineError(expected + ": after the position come `width W` or `height H`, not " + tool::quoted(key, '`'));
        }
        if (i + 1 == words.size()) throw LineError(expected + ": `" + key + "` needs its size in pixels");
        int32_t& size = key == "width" ? gauge.width : gauge.height;
        if (size != 0) throw LineError("`" + key + "` is given twice");
        size = whole_number(words[i + 1], key == "width" ? "W" : "H", 1, bench::max_panel_side);
    }
    return gauge;
}

} // namespace

PanelParse parse_panel(const std::string& text) {
    PanelParse result;
    PanelDescription& panel = result.panel;
    int line = 0, panel_line = 0;
    for (std::string_view line_text : tool::split_lines(text)) {
        ++line;
        try {
            const std::vector<std::string> words = words_of(line_text);
            if (words.empty()) continue;
            const std::string& keyword = words[0];
            if (keyword == "panel") {
                if (panel_line != 0) {
                    throw LineError("the panel's size is already given on line " + std::to_string(panel_line));
                }
                panel_line = line;
                read_panel(words, panel);
            } else if (keyword == "background") {
                if (panel.background_line != 0) {
                    throw LineError("the background is already given on line " + std::to_string(panel.background_line));
                }
                read_background(words, panel, line);
            } else if (keyword == "gauge") {
                panel.gauges.push_back(read_gauge(words, line));
            } else {
                throw LineError(std::string("expected ") + panel_form + ", " + background_form + " or " + gauge_form +
                                ", not " + tool::quoted(keyword, '`'));
            }
        } catch (const LineError& error) {
            result.errors.push_back({line, error.what()});
        }
    }
    if (panel_line == 0) {
        result.errors.push_back({std::max(line, 1), std::string("the panel's size is missing: add ") + panel_form});
    } else if (panel.gauges.empty() && result.errors.empty()) {
        result.errors.push_back({line, std::string("the panel holds no gauge: add a line ") + gauge_form});
    }
    return result;
}

bool is_panel_file(const std::string& path) { return std::filesystem::path(path).extension() == ".panel"; }

std::string PanelFile::resolved(const std::string& written) const {
    namespace fs = std::filesystem;
    const fs::path path_written(written);
    if (path_written.is_absolute()) return written;
    return tool::shown_path((fs::path(path).parent_path() / path_written).string(), path);
}

std::vector<PanelModule> PanelFile::modules() const {
    namespace fs = std::filesystem;
    std::vector<PanelModule> modules;
    std::set<std::string> seen;
    for (const GaugeLine& line : parse.panel.gauges) {
        std::string module = resolved(line.module);
        std::error_code ignored;
        if (seen.insert(fs::weakly_canonical(module, ignored).generic_string()).second) {
            modules.push_back({std::move(module), line.line});
        }
    }
    return modules;
}

std::vector<std::string> PanelFile::bad_lines() const {
    std::vector<std::string> lines;
    for (const PanelParseError& bad : parse.errors) lines.push_back(tool::located(path, bad.line, bad.message));
    return lines;
}

PanelFile read_panel_file(const std::string& path) {
    return PanelFile{path, parse_panel(tool::read_text_file(path, "panel file"))};
}

} // namespace bench::panels
