#include "bench/panels/panel_check.h"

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
