#include "bench/panels/panel_stress.h"

#include <algorithm>
#include <memory>
#include <ostream>
#include <set>
#include <vector>

#include "bench/host/call_conditions.h"
#include "bench/host/crash_guard.h"
#include "bench/panels/panel_loading.h"
#include "bench/records/labels.h"
#include "bench/stress/stress.h"
#include "bench/tool/exit_codes.h"

namespace bench::panels {
namespace {

using stress::StressFigures;
using stress::StressRun;

// The panel's figures: its frames, every gauge's calls, checks, events,
// violations and cycles, and the variables of the one store.
StressFigures in_all(const std::vector<std::unique_ptr<StressRun>>& runs) {
    StressFigures all;
    std::set<uint32_t> variables;
    for (const auto& run : runs) {
        const StressFigures f = run->figures();
        all.frames = std::max(all.frames, f.frames);
        all.calls += f.calls;
        all.checks += f.checks;
        all.events += f.events;
        all.violations += f.violations;
        all.kill_install_cycles += f.kill_install_cycles;
        variables.insert(run->variables_fed().begin(), run->variables_fed().end());
        all.seconds = std::max(all.seconds, f.seconds);
    }
    all.variables = variables.size();
    return all;
}

std::string summary(const std::vector<std::unique_ptr<StressRun>>& runs, const Panel& panel,
                    const stress::StressRequest& request) {
    std::string text;
    for (size_t i = 0; i < runs.size(); ++i) {
        text += "stress " + records::gauge_label(panel.placed(i).name) + ": " + stress::figures_text(runs[i]->figures()) + "\n";
    }
    return text + "stress in all: " + stress::figures_text(in_all(runs)) + "\n" + stress::replay_line(request);
}

int stress_panel(const tool::CommandLine& line, std::ostream& out, std::ostream& err) {
    const stress::StressRequest request = stress::read_stress_request(line);
    if (!request.rules.empty()) {
        throw tool::UsageError("--rules gives one gauge's rules; on a panel each gauge's rules are NAME.rules beside "
                               "its module.");
    }
    load_modules_relocated(request.relocate);
    std::vector<std::unique_ptr<StressRun>> runs;
    size_t current = 0;
    const Panel* on_panel = nullptr;
    CrashGuard guard(
        [&] {
            if (on_panel == nullptr || current >= runs.size()) return std::string("the start or end of the run");
            return records::gauge_label(on_panel->placed(current).name) + ", " + runs[current]->where();
        },
        [&] { return on_panel != nullptr ? summary(runs, *on_panel, request) : stress::replay_line(request); },
        request.calls.call_limit_seconds);
    Host host;
    host.call_module_entries(request.calls.module_entries);
    // The stress never composes the panel's picture, so a background picture is not read.
    LoadedPanel loaded = open_panel(host, request.module, request.gauge, [](const std::string&) { return Frame{}; }, err);
    Panel& panel = *loaded.panel;
    on_panel = &panel;
    out << "stress " << request.module << ": " << panel.gauge_count() << " gauges, seed " << request.seed << ", "
        << request.frames << " frames" << std::endl;

    std::vector<stress::GaugeRules> rules;
    for (size_t i = 0; i < panel.gauge_count(); ++i) {
        const PlacedGauge& g = panel.placed(i);
        rules.push_back(stress::stress_rules(g.module->path(), "", g.name, out, err));
    }
    for (size_t i = 0; i < panel.gauge_count(); ++i) {
        const PlacedGauge& g = panel.placed(i);
        // Each gauge its own sequence of choices, so that one gauge's run
        // does not shift another's.
        runs.push_back(std::make_unique<StressRun>(host, *g.module, *g.gauge, panel.session(i), std::move(rules[i]),
                                                   request.seed + static_cast<uint32_t>(i), out, true));
    }
    measure_module_stack(host, true);
    auto each = [&](auto&& body) {
        for (current = 0; current < runs.size(); ++current) {
            if (!runs[current]->over()) body(*runs[current]);
        }
    };
    each([](StressRun& run) { run.start(); });
    for (int32_t frame = 0; frame < request.frames; ++frame) {
        bool any = false;
        each([&](StressRun& run) { any = run.begin_frame() || any; });
        if (!any) break;
        each([](StressRun& run) { run.generate_frame(); });
        each([](StressRun& run) { run.draw_frame(); });
        each([](StressRun& run) { run.end_frame(); });
    }
    each([](StressRun& run) { run.finish(); });
    current = runs.size();
    out << summary(runs, panel, request) << "\n" << stress::stack_report(host) << std::endl;
    return in_all(runs).violations == 0 ? tool::exit_passed : tool::exit_failed;
}

} // namespace

int stress_command(const tool::Arguments& args, std::ostream& out, std::ostream& err) {
    return tool::run_subcommand(stress::stress_form, args, out, err, [&](const tool::CommandLine& line) {
        if (!is_panel_file(line.positional[0])) return stress::stress_module(line, out, err);
        return stress_panel(line, out, err);
    });
}

} // namespace bench::panels
