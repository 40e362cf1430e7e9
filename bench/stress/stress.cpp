#include "bench/stress/stress.h"

#include <io.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <memory>
#include <sstream>

#include "bench/host/call_conditions.h"
#include "bench/host/crash_guard.h"
#include "bench/stress/coverage.h"
#include "bench/stress/shrink.h"
#include "bench/stress/stress_run.h"
#include "bench/tool/exit_codes.h"
#include "bench/host/gauge_loading.h"
#include "bench/tool/paths.h"
#include "bench/tool/text.h"
#include "bench/tool/values.h"

namespace bench::stress {
namespace {

constexpr int32_t default_frames = 10000;
constexpr int32_t max_frames = 100000000;

uint32_t clock_seed() {
    return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

} // namespace

StressRequest read_stress_request(const tool::CommandLine& line) {
    StressRequest request;
    request.module = line.positional[0];
    request.gauge = line.value("--gauge");
    request.rules = line.value("--rules");
    request.relocate = line.has("--relocate");
    if (line.has("--violations")) request.violations = line.value("--violations");
    request.coverage_curve = line.value("--coverage-curve");
    request.calls = tool::module_call_options(line);
    request.frames = tool::whole_number_option(line, "--frames", default_frames, 1, max_frames);
    if (!line.has("--seed")) {
        request.seed = clock_seed();
        return request;
    }
    auto seed = tool::parse_id(line.value("--seed"));
    if (!seed) throw tool::UsageError("--seed takes a whole number from 0 to 0xFFFFFFFF, not '" + line.value("--seed") + "'.");
    request.seed = *seed;
    return request;
}

std::string replay_line(const StressRequest& request) {
    using tool::shell_word;
    std::string line = "replay: gaugebench stress " + shell_word(request.module) + " --frames " + std::to_string(request.frames) +
                       " --seed " + std::to_string(request.seed);
    if (!request.gauge.empty()) line += " --gauge " + shell_word(request.gauge);
    if (!request.rules.empty()) line += " --rules " + shell_word(request.rules);
    if (request.relocate) line += " --relocate";
    if (request.violations != StressRequest{}.violations) line += " --violations " + shell_word(request.violations);
    if (request.calls.call_limit_seconds != default_call_limit_seconds) {
        line += " --timeout " + std::to_string(request.calls.call_limit_seconds);
    }
    if (!request.calls.module_entries) line += " --no-module-entries";
    return line;
}

GaugeRules stress_rules(const std::string& module_path, const std::string& rules_option,
                        const std::string& gauge_name, std::ostream& out, std::ostream& err) {
    const std::optional<std::string> file = rules_file_for(module_path, rules_option);
    if (!file) {
        out << "note: no rules for gauge \"" << gauge_name << "\" were given (--rules FILE, or "
            << std::filesystem::path(module_path).stem().string()
            << ".rules beside the module): the events its code sends are checked only to be host events, "
               "and no element may flip its hidden bit.\n";
        return {};
    }
    RulesParse parsed = parse_rules(tool::read_text_file(*file, "rules file"), *file);
    for (const std::string& error : parsed.errors) err << error << "\n";
    if (!parsed.errors.empty()) {
        throw Error(tool::counted(parsed.errors.size(), "bad line", "bad lines") + " in " + *file + "; nothing was stressed.");
    }
    if (!parsed.rules.gauge.empty() && parsed.rules.gauge != gauge_name) {
        throw Error(*file + " holds the rules of gauge \"" + parsed.rules.gauge + "\", not of \"" + gauge_name +
                    "\"; give the rules of this gauge with --rules FILE.");
    }
    out << "rules: " << *file << "\n";
    return parsed.rules;
}

std::string figures_text(const StressFigures& f) {
    std::ostringstream text;
    const double rate = f.seconds > 0.0 ? static_cast<double>(f.frames) / f.seconds : 0.0;
    text.setf(std::ios::fixed);
    text.precision(1);
    text << f.frames << " frames, " << f.calls << " calls, " << f.checks << " checks, " << f.violations
         << " violation" << (f.violations == 1 ? "" : "s") << "; " << f.events << " events, " << f.kill_install_cycles
         << " kill-and-install cycles, " << f.variables << " variables fed; " << f.seconds << " s, " << rate
         << " frames/s";
    return text.str();
}

namespace {

std::string summary(const StressFigures& f, const StressRequest& request) {
    return "stress: " + figures_text(f) + "\n" + replay_line(request);
}

// "coverage: 412 of 530 edges reached (77.7%) ...", and the functions never entered.
std::string coverage_report(const StressFigures& f, const Coverage& coverage) {
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(1);
    const double share = f.edges > 0 ? 100.0 * f.edges_reached / f.edges : 0.0;
    text << "coverage: " << f.edges_reached << " of " << f.edges << " edges reached (" << share << "%); "
         << f.corpus << " episodes kept for new edges, " << f.pool_values << " values from the gauge";
    if (!coverage.has_link_map()) {
        text << "\ncoverage: no link map beside the module, so the functions never entered are not named";
        return text.str();
    }
    const std::vector<std::string> never = coverage.functions_never_entered();
    text << "\ncoverage: " << tool::counted(never.size(), "function", "functions") << " never entered"
         << (never.empty() ? "" : ":");
    for (const std::string& name : never) text << "\n  " << name;
    return text.str();
}

// On a console, the figures so far on one line, rewritten in place.
std::function<void(const StressFigures&)> progress_line(std::ostream& err) {
    if (!_isatty(_fileno(stderr))) return {};
    return [&err](const StressFigures& f) {
        std::ostringstream line;
        line.setf(std::ios::fixed);
        line.precision(0);
        line << "\rstress: " << f.frames << " frames";
        if (f.guided) line << ", " << f.edges_reached << " of " << f.edges << " edges";
        line << ", " << f.violations << " violations, " << (f.seconds > 0 ? f.frames / f.seconds : 0.0) << " frames/s   ";
        err << line.str() << std::flush;
    };
}

// ", relocated from 0x10000000 to 0x..." when the module was loaded away from its preferred base.
std::string relocation_note(const Module& module) {
    const auto at = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(module.handle()));
    const uint32_t preferred = module.memory().pe().image_base;
    if (at == preferred) return {};
    return ", relocated from " + tool::hex(preferred) + " to " + tool::hex(at);
}

} // namespace

std::string stack_report(const Host& host) {
    std::vector<StackUse> uses = module_stack_use(host);
    std::stable_sort(uses.begin(), uses.end(),
                     [](const StackUse& a, const StackUse& b) { return a.most_bytes > b.most_bytes; });
    std::ostringstream text;
    text << "stack: the most bytes each entry point's own frames used (services it called not counted; an empty "
            "call measures "
         << empty_call_stack_bytes() << "):";
    for (const StackUse& use : uses) {
        text << "\n  " << std::setw(6) << use.most_bytes << "  " << use.entry << " (" << use.calls << " call"
             << (use.calls == 1 ? "" : "s") << ")";
    }
    return text.str();
}

namespace {

// Most scenarios one run writes, and most replays shrinking one may take.
constexpr size_t most_shrunk = 10;
constexpr size_t shrink_replays = 400;

// Whether `frames`, replayed on a fresh load of the module, show a violation of `kind`.
bool replay_shows(const StressRequest& request, const GaugeRules& rules, const FrameSequence& frames,
                  const std::string& kind) {
    tool::LoadedGauge loaded = tool::load_gauge(request.module, request.gauge);
    Host host;
    host.call_module_entries(request.calls.module_entries);
    host.attach(*loaded.module);
    GaugeSession session(host, *loaded.module, loaded.gauge);
    std::ostringstream unread;
    StressRun replay(host, *loaded.module, *loaded.gauge, session, rules, 0, unread);
    try {
        replay.replay(frames);
    } catch (const Error&) {
        return false;
    }
    const std::vector<std::string>& kinds = replay.violation_kinds();
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// The command that replays a shrunk scenario `file`.
std::string run_replay_line(const StressRequest& request, const std::string& file) {
    return "replay: gaugebench run " + tool::shell_word(request.module) + " " + tool::shell_word(file);
}

std::string scenario_text(const Finding& finding, const FrameSequence& frames, const StressRequest& request,
                          const std::string& file) {
    const std::string shrunk = "Shrunk by gaugebench stress (seed " + std::to_string(request.seed) + ") to " +
                               tool::counted(frames.size(), "frame", "frames") + " and " +
                               tool::counted(action_count(frames), "action", "actions") + "; it shows:";
    return gaugebench::comment_line(shrunk) + "\n" + gaugebench::comment_line("  " + tool::with_full_stop(finding.what)) +
           "\n" + gaugebench::comment_line(run_replay_line(request, file)) + "\n" +
           gaugebench::written_line(gaugebench::CheckCalls{request.rules}) + "\n" + scenario_lines(frames);
}

// The folder for the shrunk scenarios, emptied of those of an earlier run
// (N.scn only: nothing else in it is removed).
std::filesystem::path fresh_violations_folder(const std::string& name) {
    const std::filesystem::path folder(name);
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        const std::string stem = entry.path().stem().string();
        if (entry.path().extension() == ".scn" && !stem.empty() &&
            std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            std::filesystem::remove(entry.path(), ignored);
        }
    }
    return folder;
}

// Each distinct violation shrunk and written as a scenario that `run` replays.
void write_shrunk(const std::vector<Finding>& findings, const StressRequest& request, const GaugeRules& rules,
                  std::ostream& out) {
    if (findings.empty()) return;
    const std::filesystem::path folder = fresh_violations_folder(request.violations);
    size_t written = 0;
    for (const Finding& finding : findings) {
        if (written == most_shrunk) {
            out << "shrunk: " << most_shrunk << " violations; the other " << findings.size() - most_shrunk
                << " kinds are not shrunk (mend these first)\n";
            break;
        }
        auto shows = [&](const FrameSequence& frames) { return replay_shows(request, rules, frames, finding.kind); };
        if (!shows(finding.frames)) {
            out << "shrunk: the violation (" << finding.kind
                << ") does not show again from a fresh start (it needs what earlier frames left behind), so no "
                   "scenario was written for it\n";
            continue;
        }
        const FrameSequence frames = shrink(finding.frames, shows, shrink_replays);
        const std::string file = (folder / (std::to_string(++written) + ".scn")).generic_string();
        std::ofstream(file, std::ios::binary) << scenario_text(finding, frames, request, file);
        out << "shrunk: " << file << ", " << tool::counted(frames.size(), "frame", "frames") << " and "
            << tool::counted(action_count(frames), "action", "actions") << ", shows: " << tool::with_full_stop(finding.what)
            << "\n  " << run_replay_line(request, file) << "\n";
    }
}

void write_coverage_curve(const std::string& file, const std::vector<CoveragePoint>& curve, std::ostream& out) {
    std::ofstream csv(file, std::ios::binary);
    csv << "frames,edges\n";
    for (const CoveragePoint& point : curve) csv << point.frames << "," << point.edges << "\n";
    if (!csv) throw Error("could not write the coverage curve to " + file + ": is its folder there, and writable?");
    out << "coverage curve: " << file << "\n";
}

int stress(const StressRequest& request, std::ostream& out, std::ostream& err) {
    if (!request.rules.empty()) tool::check_input_file(request.rules, "rules file"); // before the module runs
    load_modules_relocated(request.relocate);
    std::vector<Finding> findings;
    GaugeRules kept_rules;
    StressFigures figures;
    std::unique_ptr<StressRun> run;
    CrashGuard guard([&] { return run ? run->where() : std::string("the start of the run"); },
                     [&] { return run ? summary(run->figures(), request) : replay_line(request); },
                     request.calls.call_limit_seconds);
    {
    tool::LoadedGauge loaded = tool::load_gauge(request.module, request.gauge);
    out << "stress " << request.module << ": gauge \"" << loaded.gauge_name << "\", seed " << request.seed << ", "
        << request.frames << " frames" << relocation_note(*loaded.module) << std::endl;
    Host host;
    host.call_module_entries(request.calls.module_entries);
    host.attach(*loaded.module);
    GaugeRules rules = stress_rules(request.module, request.rules, loaded.gauge_name, out, err);
    kept_rules = rules;
    std::string coverage_note;
    std::unique_ptr<Coverage> coverage = Coverage::attach(*loaded.module, coverage_note);
    if (coverage) {
        out << "guided by coverage: " << coverage->edges() << " edges in the module" << std::endl;
    } else {
        out << "note: " << request.module << " has no coverage table"
            << (coverage_note.empty() ? " (a release build)" : " (" + coverage_note + ")")
            << ", so the run is not guided: hostile and ordinary values and random mouse actions only; stress the "
               "module's checked build (checked/NAME.gau) to be guided by its code."
            << std::endl;
    }
    GaugeSession session(host, *loaded.module, loaded.gauge);
    run = std::make_unique<StressRun>(host, *loaded.module, *loaded.gauge, session, std::move(rules), request.seed, out,
                                      false, coverage.get());
    run->on_progress(progress_line(err));
    measure_module_stack(host, true);
    run->run(static_cast<uint64_t>(request.frames));
    figures = run->figures();
    if (progress_line(err)) err << "\n";
    out << summary(figures, request) << "\n";
    if (coverage) out << coverage_report(figures, *coverage) << "\n";
    out << stack_report(host) << std::endl;
    findings = run->findings();
    if (!request.coverage_curve.empty()) write_coverage_curve(request.coverage_curve, run->coverage_curve(), out);
    run.reset(); // before its host and module go
    }
    write_shrunk(findings, request, kept_rules, out);
    return figures.violations == 0 ? tool::exit_passed : tool::exit_failed;
}

} // namespace

int stress_module(const tool::CommandLine& line, std::ostream& out, std::ostream& err) {
    return stress(read_stress_request(line), out, err);
}

const tool::CommandForm stress_form = {
    .name = "stress",
    .synopses = {"MODULE.gau [--frames N] [--seed S] [--gauge NAME] [--rules FILE] [--relocate] [--violations DIR]",
                 "PANEL.panel [--frames N] [--seed S] [--relocate]"},
    .summary = "Drives the gauge through N frames of hostile values, mouse actions, failures and kill-and-install "
               "cycles, checking every call; the same seed replays a run.",
    .options = {{"--frames", "N", "how many frames to run"},
                {"--seed", "S", "the seed of the run, 0 to 0xFFFFFFFF (default: from the clock)"},
                {"--gauge", "NAME", "the gauge of the module to stress (default: its first)"},
                {"--rules", "FILE", "what the gauge's code may do (default: NAME.rules beside NAME.gau, if there)"},
                {"--relocate", nullptr, "load the module away from its preferred base, so the loader relocates it"},
                {"--violations", "DIR",
                 "where a guided run writes each violation, shrunk, as a scenario N.scn (default: stress-violations)"},
                {"--coverage-curve", "FILE",
                 "write the edges a guided run had reached after every 100 frames (and at each new edge), as CSV"},
                tool::timeout_option,
                tool::no_module_entries_option,
                tool::debug_option, tool::debug_server_option, tool::break_option},
    .min_arguments = 1,
    .max_arguments = 1,
    .arguments_rule = "stress takes one module or panel file",
    .exit_status = "0 no violation, 1 violations, 2 a usage error or a file that is no gauge module (or whose gauge "
                   "cannot be installed), 3 the module trapped, crashed or hung.",
};

int stress_command(const tool::Arguments& args, std::ostream& out, std::ostream& err) {
    return tool::run_subcommand(stress_form, args, out, err,
                                [&](const tool::CommandLine& line) { return stress_module(line, out, err); });
}

} // namespace bench::stress
