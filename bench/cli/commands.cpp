#include "bench/cli/commands.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "bench/cli/audrel_link.h"
#include "bench/cli/command_line.h"
#include "bench/cli/element_listing.h"
#include "bench/cli/gauge_loading.h"
#include "bench/cli/image.h"
#include "bench/cli/outputs.h"
#include "bench/cli/runner.h"
#include "bench/cli/scenario.h"
#include "bench/cli/values.h"
#include "bench/host/crash_guard.h"

namespace gaugebench {

namespace fs = std::filesystem;

namespace {

int unusable(const std::string& message) {
    std::cerr << "gaugebench: " << message << "\n";
    return exit_unusable;
}

void print_notes(const bench::Host& host) {
    for (const std::string& note : host.notes()) std::cerr << "note: " << note << "\n";
}

// Reads every --set ID=VALUE into the host's variables.
bool apply_sets(bench::Host& host, const std::vector<std::string>& sets, std::string& error) {
    for (const std::string& set : sets) {
        size_t equals = set.find('=');
        auto id = parse_id(set.substr(0, equals));
        auto value = equals == std::string::npos ? std::nullopt : parse_value(set.substr(equals + 1));
        if (!id || !value) {
            error = "--set takes ID=VALUE, such as 123=1 or 325=8191.5, not '" + set + "'";
            return false;
        }
        host.set_var(*id, *value);
    }
    return true;
}

bool read_text_file(const std::string& path, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream content;
    content << file.rdbuf();
    text = content.str();
    return true;
}

// ---------------------------------------------------------------------------
// show

// Keeps the largest picture (the autopilot panel enlarged) well inside a
// 32-bit process.
constexpr int32_t max_show_scale = 16;

const std::vector<OptionForm> show_options = {{"--gauge", true}, {"--set", true}, {"--scale", true}, {"-o", true}};

int show_gauge(const CommandLine& line, int scale) {
    std::string error;
    LoadedGauge loaded = load_gauge(line.positional[0], line.value("--gauge"), error);
    if (!loaded.module) return unusable(error);
    bench::Host host;
    host.attach(*loaded.module);
    if (!apply_sets(host, line.values("--set"), error)) return unusable(error);
    bench::GaugeSession session(host, *loaded.module, loaded.gauge);
    bench::CrashGuard guard(
        *loaded.module, [] { return std::string("the one frame of show"); },
        [] { return std::string("no picture was written"); });
    session.start();
    session.frame();
    Image picture = scaled(session.frame_buffer(), scale);
    print_notes(host);
    std::string output = line.value("-o");
    if (!write_png(output, picture, error)) return unusable(error);
    std::cout << "wrote " << output << " (" << loaded.gauge_name << ", " << picture.width << " x " << picture.height
              << ", scale " << scale << ")\n";
    return exit_passed;
}

// ---------------------------------------------------------------------------
// run

const std::vector<OptionForm> run_options = {{"--gauge", true},       {"--out", true},
                                             {"--references", true},  {"--record-references", false},
                                             {"--list-elements", false}};

int list_elements(const CommandLine& line) {
    std::string error;
    LoadedGauge loaded = load_gauge(line.positional[0], line.value("--gauge"), error);
    if (!loaded.module) return unusable(error);
    bench::Host host;
    host.attach(*loaded.module);
    bench::GaugeSession session(host, *loaded.module, loaded.gauge);
    session.start();
    session.frame();
    std::cout << loaded.gauge_name << ": elements in drawing order, after one frame\n" << element_listing(session);
    print_notes(host);
    return exit_passed;
}

struct RunPaths {
    std::string module;
    std::string scenario;
    std::string scenario_name; // the file name without its extension
    fs::path out;
    fs::path references;
};

RunPaths run_paths(const CommandLine& line) {
    RunPaths paths;
    paths.module = line.positional[0];
    paths.scenario = line.positional[1];
    fs::path scenario(paths.scenario);
    paths.scenario_name = scenario.stem().string();
    fs::path folder = scenario.parent_path();
    paths.out = line.has("--out") ? fs::path(line.value("--out")) : folder / (paths.scenario_name + ".out");
    // Beside the scenario's folder however its path is written: a bare file
    // name's folder is the current one, whose parent holds the references.
    fs::path references = line.has("--references") ? fs::path(line.value("--references"))
                                                   : (folder / "..").lexically_normal() / "references";
    paths.references = references / paths.scenario_name;
    return paths;
}

void print_failures(const RunPaths& paths, const RunResult& result) {
    for (const ExpectationResult& expectation : result.expectations) {
        if (!expectation.passed) {
            std::cout << located(paths.scenario, expectation.line, "failed: " + expectation.text + ": " + expectation.detail)
                      << "\n";
        }
    }
}

void print_summary(const RunPaths& paths, const RunResult& result, const OutputFolder& out) {
    size_t total = result.expectations.size();
    size_t passed = total - static_cast<size_t>(result.failed_count());
    std::cout << paths.scenario << ": " << passed << " of " << total << " expectations passed (frames: " << result.frames
              << ", events: " << result.events.size() << ", snapshots: " << result.snapshots.size() << ")\n";
    for (const std::string& recorded : result.recorded_references) std::cout << "recorded reference " << recorded << "\n";
    std::cout << "outputs in " << out.folder().generic_string() << "/:";
    for (const std::string& name : out.written()) std::cout << " " << name;
    std::cout << "\n";
    for (const std::string& error : out.errors()) std::cerr << "gaugebench: " << error << "\n";
}

void write_outputs(OutputFolder& out, const RunDescription& description, const RunResult& result,
                   const std::optional<AudrelLink>& audrel) {
    if (!out.create()) return;
    out.write_filmstrip(result.snapshots);
    out.write_snapshots(result.snapshots);
    out.write_differences(result.snapshots, result.differences);
    out.write_events(result.events);
    if (audrel) {
        out.write_sound_calls(audrel->recorded_calls());
        if (audrel->write_mix(windows_path(out.path_of("mix.wav").string()))) {
            out.add_written("mix.wav");
        } else {
            out.add_error("cannot write " + out.path_of("mix.wav").generic_string());
        }
    }
    out.write_result(description, result);
}

int run_scenario(const CommandLine& line) {
    RunPaths paths = run_paths(line);
    std::string text, error;
    if (!read_text_file(paths.scenario, text)) return unusable("cannot read the scenario " + paths.scenario);
    ParseResult parsed = parse_scenario(text);
    for (const ParseError& bad : parsed.errors) std::cerr << located(paths.scenario, bad.line, bad.message) << "\n";
    if (!parsed.errors.empty()) {
        return unusable(std::to_string(parsed.errors.size()) + " bad line(s) in " + paths.scenario + "; nothing was run");
    }
    LoadedGauge loaded = load_gauge(paths.module, line.value("--gauge"), error);
    if (!loaded.module) return unusable(error);
    bench::Host host;
    host.attach(*loaded.module);
    std::optional<AudrelLink> audrel = AudrelLink::find(error);
    if (!error.empty()) std::cerr << "note: " << error << "\n";
    if (audrel) audrel->start_recording();
    bench::GaugeSession session(host, *loaded.module, loaded.gauge);
    ReferenceFolder references(paths.references, line.has("--record-references"));
    ScenarioRunner runner(host, session, references, [&audrel] {
        if (audrel) audrel->advance_frames(1);
    });
    // A gauge that crashes ends the process with a sentence naming the line.
    bench::CrashGuard guard(
        *loaded.module,
        [&] {
            int at = runner.current_line();
            return at > 0 ? "line " + std::to_string(at) + " of " + paths.scenario : std::string("the run's start or end");
        },
        [] { return std::string("the run stopped there; no outputs were written"); });
    RunResult result = runner.run(parsed.scenario);
    print_notes(host);
    OutputFolder out(paths.out);
    write_outputs(out, {paths.scenario, paths.module, loaded.gauge_name}, result, audrel);
    print_failures(paths, result);
    print_summary(paths, result, out);
    if (!out.errors().empty()) return exit_unusable;
    return result.passed() ? exit_passed : exit_failed;
}

} // namespace

std::string usage() {
    return "usage:\n"
           "  gaugebench check MODULE.gau ...\n"
           "      validate a module's records before anything runs\n"
           "  gaugebench show MODULE.gau [--gauge NAME] [--set ID=VALUE]... [--scale N] -o FILE.png\n"
           "      draw one frame, after one update, as a PNG picture\n"
           "  gaugebench run MODULE.gau SCENARIO [--gauge NAME] [--out DIR] [--references DIR] [--record-references]\n"
           "      run a scenario (see bench/SCENARIOS.md); outputs go to DIR (default <scenario>.out/ beside it)\n"
           "  gaugebench run MODULE.gau --list-elements [--gauge NAME]\n"
           "      list the gauge's elements by drawing-order index, as `expect text` numbers them\n"
           "  gaugebench stress MODULE.gau [--frames N] [--seed S] [--gauge NAME]\n"
           "      hostile variables, mouse actions, failures and kill/install cycles, checked after every call\n"
           "  gaugebench perf [--runs N] MODULE.gau ... | --all DIR\n"
           "      the module's own cost per routine beside a baseline, heap calls during frames, host frames/s\n";
}

int show_command(const std::vector<std::string>& args) {
    std::string error;
    std::optional<CommandLine> line = parse_command_line(args, show_options, error);
    if (!line) return unusable(error + "\n" + usage());
    if (line->positional.size() != 1) return unusable("show takes one module file\n" + usage());
    if (!line->has("-o")) return unusable("show needs -o FILE.png, the picture to write");
    auto scale = parse_int(line->value("--scale", "1"), 1, max_show_scale);
    if (!scale) {
        return unusable("--scale takes a whole number from 1 to " + std::to_string(max_show_scale) + ", not '" +
                        line->value("--scale") + "'");
    }
    return show_gauge(*line, *scale);
}

int run_command(const std::vector<std::string>& args) {
    std::string error;
    std::optional<CommandLine> line = parse_command_line(args, run_options, error);
    if (!line) return unusable(error + "\n" + usage());
    if (line->has("--list-elements")) {
        if (line->positional.size() != 1) return unusable("run --list-elements takes one module file\n" + usage());
        return list_elements(*line);
    }
    if (line->positional.size() != 2) return unusable("run takes a module file and a scenario file\n" + usage());
    return run_scenario(*line);
}

} // namespace gaugebench
