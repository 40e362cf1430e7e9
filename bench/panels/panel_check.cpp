#include "bench/panels/panel_check.h"

#include <algorithm>
#include <ostream>

#include "bench/check/check.h"
#include "bench/host/crash_guard.h"
#include "bench/panels/panel_loading.h"
#include "bench/tool/exit_codes.h"
#include "bench/tool/text.h"

namespace bench::panels {
namespace {

bool names_a_panel(const tool::Arguments& args) {
    for (const std::string& word : args) {
        if (!word.starts_with("-") && is_panel_file(word)) return true;
    }
    return false;
}

PanelFile read_description(const std::string& path, std::ostream& err) {
    PanelFile panel_file = read_panel_file(path);
    for (const std::string& bad : panel_file.bad_lines()) err << bad << "\n";
    if (!panel_file.parse.errors.empty()) {
        throw Error(tool::counted(panel_file.parse.errors.size(), "bad line", "bad lines") + " in " + path +
                    "; nothing was checked.");
    }
    return panel_file;
}

std::string size_text(PIXPOINT size) { return std::to_string(size.x) + " x " + std::to_string(size.y); }

// The pixels two placed gauges share, as drawn; 0 x 0 when they share none.
PIXPOINT overlap_of(const PlacedGauge& a, const PlacedGauge& b) {
    const auto shared = [](int32_t a_from, int32_t a_size, int32_t b_from, int32_t b_size) {
        return std::max(0, std::min(a_from + a_size, b_from + b_size) - std::max(a_from, b_from));
    };
    const int32_t w = shared(a.position.x, a.drawn_size.x, b.position.x, b.drawn_size.x);
    const int32_t h = shared(a.position.y, a.drawn_size.y, b.position.y, b.drawn_size.y);
    return w > 0 && h > 0 ? PIXPOINT{w, h} : PIXPOINT{0, 0};
}

// Gauges that cover one another are allowed (a bezel over a display), but
// seldom meant: each such pair is a warning, which does not fail the check.
void warn_of_overlaps(const Panel& panel, const std::vector<int>& lines, const std::string& path, std::ostream& out) {
    for (size_t i = 0; i < panel.gauge_count(); ++i) {
        for (size_t j = i + 1; j < panel.gauge_count(); ++j) {
            const PIXPOINT shared = overlap_of(panel.placed(i), panel.placed(j));
            if (shared.x == 0) continue;
            out << "warning [panel.overlap] "
                << tool::located(path, lines[j],
                                 "gauge \"" + panel.placed(j).name + "\" overlaps gauge \"" + panel.placed(i).name +
                                     "\" of line " + std::to_string(lines[i]) + " by " + size_text(shared) +
                                     " pixels, where one hides the other; move one of them if that is "
                                     "not meant")
                << "\n";
        }
    }
}

// The placements, once every module passed: true when every gauge is placed.
bool check_placements(const PanelFile& panel_file, std::ostream& out) {
    const std::string& path = panel_file.path;
    // Loading runs each module's library entry; nothing of the gauges runs.
    CrashGuard guard([&] { return "the placement check of " + path; },
                     [] { return std::string("the placements were not checked"); });
    Host host;
    host.call_module_entries(false);
    std::vector<std::string> errors;
    std::optional<LoadedPanel> loaded = load_panel(
        host, panel_file, [](const std::string& picture) -> Frame {
            throw Error("check does not read background pictures (" + picture + ")");
        }, errors);
    if (!loaded) {
        for (const std::string& error : errors) out << "error [panel.placement] " << error << "\n";
        return false;
    }
    const Panel& panel = *loaded->panel;
    for (size_t i = 0; i < panel.gauge_count(); ++i) {
        const PlacedGauge& g = panel.placed(i);
        out << tool::located(path, loaded->lines[i], "gauge \"" + g.name + "\" at (" + std::to_string(g.position.x) + ", " +
                                                   std::to_string(g.position.y) + "), drawn " + size_text(g.drawn_size) +
                                                   " (its own " + size_text(g.own_size) + ")")
            << "\n";
    }
    warn_of_overlaps(panel, loaded->lines, path, out);
    return true;
}

int check_panel(const tool::CommandLine& line, std::ostream& out, std::ostream& err) {
    if (line.has("--json")) throw tool::UsageError("check --json takes a module file; a panel's report is text.");
    const std::string& path = line.positional[0];
    const PanelFile panel_file = read_description(path, err);
    const std::vector<PanelModule> modules = panel_file.modules();
    int failing = 0;
    for (const PanelModule& module : modules) {
        std::string error;
        const std::optional<check::Report> report = check::check_module(module.path, line.value("--only"), error);
        if (!report) throw Error(tool::located(path, module.line, tool::with_full_stop(error)));
        out << check::format_text(*report);
        if (report->exit_code() != tool::exit_passed) ++failing;
    }
    if (failing > 0) {
        out << path << ": " << tool::counted(failing, "module fails", "modules fail")
            << " its check; the placements are checked once every module passes\n";
        return tool::exit_failed;
    }
    const bool placed = check_placements(panel_file, out);
    out << path << ": " << tool::counted(modules.size(), "module", "modules") << " and "
        << tool::counted(panel_file.parse.panel.gauges.size(), "placement", "placements") << (placed ? " pass" : ": a placement fails")
        << "\n";
    return placed ? tool::exit_passed : tool::exit_failed;
}

} // namespace

int check_command(const tool::Arguments& args, std::ostream& out, std::ostream& err) {
    if (!names_a_panel(args)) return check::run_check(args, out, err);
    return tool::run_subcommand(check::check_form, args, out, err,
                                [&](const tool::CommandLine& line) { return check_panel(line, out, err); });
}

} // namespace bench::panels
