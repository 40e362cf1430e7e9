#include "bench/scenario/commands.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "bench/scenario/audrel_link.h"
#include "bench/scenario/element_listing.h"
#include "bench/scenario/image.h"
#include "bench/scenario/outputs.h"
#include "bench/scenario/runner.h"
#include "bench/host/call_conditions.h"
#include "bench/language/scenario.h"
#include "bench/host/crash_guard.h"
#include "bench/panels/panel_loading.h"
#include "bench/records/pe_image.h"
#include "bench/tool/exit_codes.h"
#include "bench/host/gauge_loading.h"
#include "bench/host/module_call_options.h"
#include "bench/tool/paths.h"
#include "bench/tool/text.h"
#include "bench/tool/values.h"

namespace gaugebench {

using namespace bench::tool;
namespace fs = std::filesystem;

namespace {

// Keeps the largest picture (the autopilot panel enlarged) well inside a
// 32-bit process.
constexpr int32_t max_show_scale = 16;

void print_notes(const bench::Host& host, std::ostream& err) {
    for (const std::string& note : host.notes()) err << "note: " << note << "\n";
}

// Reads every --set ID=VALUE into the host's variables.
void apply_sets(bench::Host& host, const std::vector<std::string>& sets) {
    for (const std::string& set : sets) {
        size_t equals = set.find('=');
        auto id = parse_id(set.substr(0, equals));
        auto value = equals == std::string::npos ? std::nullopt : parse_value(set.substr(equals + 1));
        if (!id || !value) throw UsageError("--set takes ID=VALUE, such as 123=1 or 325=8191.5, not '" + set + "'.");
        host.set_var(*id, *value);
    }
}

// ---------------------------------------------------------------------------
// show

// --lighting day | night | night:DIMMING
bench::Lighting lighting_option(const CommandLine& line) {
    const std::string text = line.value("--lighting", "day");
    if (text == "day") return {};
    if (text == "night") return {true, bench::Lighting::default_night_dimming};
    if (text.starts_with("night:")) {
        auto dimming = parse_value(text.substr(6));
        if (dimming && *dimming >= 0.0 && *dimming <= 1.0) return {true, *dimming};
    }
    throw UsageError("--lighting takes day, night or night:DIMMING with DIMMING from 0 to 1 (night:0.7), not '" + text +
                     "'.");
}

// --filter nearest | bilinear | area
bench::ScaleFilter filter_option(const CommandLine& line) {
    const std::string text = line.value("--filter", "area");
    if (text == "area") return bench::ScaleFilter::area;
    if (text == "bilinear") return bench::ScaleFilter::bilinear;
    if (text == "nearest") return bench::ScaleFilter::nearest;
    throw UsageError("--filter takes area, bilinear or nearest, not '" + text + "'.");
}

// The names of the panel's gauges, for messages and result.json.
std::string gauge_names(const bench::Panel& panel) {
    std::string names;
    for (size_t i = 0; i < panel.gauge_count(); ++i) names += (i ? ", " : "") + panel.placed(i).name;
    return names;
}

// What the file a command works on is meant to be, for messages.
std::string input_name(const std::string& path) {
    return bench::panels::is_panel_file(path) ? "panel file" : "gauge module";
}

bench::panels::LoadedPanel open_for(bench::Host& host, const CommandLine& line, const std::string& path,
                                    std::ostream& err) {
    return bench::panels::open_panel(host, path, line.value("--gauge"),
                                     [](const std::string& picture) { return read_png(picture); }, err);
}

int show_gauge(const CommandLine& line, std::ostream& out, std::ostream& err) {
    if (!line.has("-o")) throw UsageError("show needs -o FILE.png, the picture to write.");
    const std::string output = line.value("-o");
    check_output_file(output, "picture");
    check_input_file(line.positional[0], input_name(line.positional[0]));
    const int32_t scale = whole_number_option(line, "--scale", 1, 1, max_show_scale);
    const ModuleCallOptions calls = module_call_options(line);
    const char* stage = "the loading of show";
    bench::CrashGuard guard([&] { return std::string(stage); }, [] { return std::string("no picture was written"); },
                            calls.call_limit_seconds);
    bench::Host host;
    host.call_module_entries(calls.module_entries);
    host.set_lighting(lighting_option(line));
    host.set_scale_filter(filter_option(line));
    bench::panels::LoadedPanel loaded = open_for(host, line, line.positional[0], err);
    apply_sets(host, line.values("--set"));
    bench::Panel& panel = *loaded.panel;
    stage = "the one frame of show";
    panel.start();
    panel.frame();
    Image picture = scaled(panel.frame_buffer(), scale);
    print_notes(host, err);
    write_png(output, picture);
    out << "wrote " << output << " (" << gauge_names(panel) << ", " << picture.width << " x " << picture.height
        << ", scale " << scale << ")\n";
    stage = "the end of show";
    return exit_passed;
}

// ---------------------------------------------------------------------------
// run

// --list-elements: each gauge's elements; --list: each gauge, its elements
// and its mouse areas. Both after one frame, as the host installed them.
int list_gauges(const CommandLine& line, std::ostream& out, std::ostream& err) {
    const bool everything = line.has("--list");
    const std::string option = everything ? "--list" : "--list-elements";
    if (everything && line.has("--list-elements")) throw UsageError("run takes --list or --list-elements, not both.");
    if (line.positional.size() != 1) throw UsageError("run " + option + " takes one module or panel file.");
    check_input_file(line.positional[0], input_name(line.positional[0]));
    const ModuleCallOptions calls = module_call_options(line);
    bench::CrashGuard guard([option] { return "the one frame of " + option; },
                            [] { return std::string("nothing was listed"); }, calls.call_limit_seconds);
    bench::Host host;
    host.call_module_entries(calls.module_entries);
    bench::panels::LoadedPanel loaded = open_for(host, line, line.positional[0], err);
    bench::Panel& panel = *loaded.panel;
    panel.start();
    panel.frame();
    for (size_t i = 0; i < panel.gauge_count(); ++i) {
        const bench::GaugeSession& session = panel.session(i);
        if (everything) out << gauge_line(session);
        out << panel.placed(i).name << ": elements in drawing order, after one frame\n" << element_listing(session);
        if (everything) out << panel.placed(i).name << ": mouse areas in table order, boxes in gauge pixels\n" << mouse_area_listing(session);
    }
    print_notes(host, err);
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

void print_failures(const RunPaths& paths, const RunResult& result, std::ostream& out) {
    for (const ExpectationResult& expectation : result.expectations) {
        if (!expectation.passed) {
            out << located(paths.scenario, expectation.line, "failed: " + expectation.text + ": " + expectation.detail)
                << "\n";
        }
    }
}

void print_summary(const RunPaths& paths, const RunResult& result, const OutputFolder& folder, std::ostream& out,
                   std::ostream& err) {
    size_t total = result.expectations.size();
    size_t passed = total - static_cast<size_t>(result.failed_count());
    out << paths.scenario << ": " << passed << " of " << total << " expectations passed (frames: " << result.frames
        << ", events: " << result.events.size() << ", snapshots: " << result.snapshots.size() << ")\n";
    for (const std::string& recorded : result.recorded_references) out << "recorded reference " << recorded << "\n";
    out << "outputs in " << folder.folder().generic_string() << "/:";
    for (const std::string& name : folder.written()) out << " " << name;
    out << "\n";
    for (const std::string& error : folder.errors()) err << "gaugebench run: " << error << "\n";
}

void write_outputs(OutputFolder& out, const RunDescription& description, const RunResult& result,
                   const std::optional<AudrelLink>& audrel) {
    out.write_filmstrip(result.snapshots);
    out.write_snapshots(result.snapshots);
    out.write_differences(result.differences);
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
    out.complete();
}

// The sound library's hold, when the module brought Audrel.dll in; a library
// that lacks its control operations is said once and left alone.
std::optional<AudrelLink> audrel_link(std::ostream& err) {
    try {
        return AudrelLink::find();
    } catch (const bench::Error& incomplete) {
        err << "note: " << incomplete.what() << "\n";
        return std::nullopt;
    }
}

// The folder the sound library looks in: --sounds DIR, else that of the
// module that imports it.
fs::path sound_folder(const CommandLine& line, const bench::panels::LoadedPanel& loaded) {
    if (line.has("--sounds")) return line.value("--sounds");
    for (const bench::Module* module : loaded.module_list()) {
        for (const std::string& dll : module->image().imported_dlls) {
            if (bench::pe::is_kit_library(dll)) return fs::path(module->path()).parent_path();
        }
    }
    return ".";
}

std::optional<AudrelLink> sound_library(const CommandLine& line, const fs::path& folder, std::ostream& err) {
    std::optional<AudrelLink> audrel = audrel_link(err);
    if (!audrel) {
        if (line.has("--sounds")) err << "note: --sounds is left unused: the module uses no sound library.\n";
        return audrel;
    }
    if (line.has("--sounds") && !audrel->set_sound_folder(windows_path(folder.string()))) {
        throw UsageError("--sounds takes a folder whose path is shorter than Windows' 260 characters.");
    }
    audrel->start_recording();
    return audrel;
}

// Each sound file the gauge could not load, once, with the folder looked in.
void report_missing_sounds(const AudrelLink& audrel, const fs::path& folder, std::ostream& err) {
    for (const std::string& sound : audrel.failed_loads()) {
        std::string relative = sound;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        std::error_code ignored;
        const std::string where = folder.generic_string();
        if (fs::exists(folder / relative, ignored)) {
            err << "note: sound file " << sound << " in " << where
                << " could not be loaded; Audrel.dll reads uncompressed PCM WAVE files.\n";
        } else {
            err << "note: sound file " << sound << " was not found in " << where
                << "; the gauge plays nothing for it (put it there, or give --sounds DIR).\n";
        }
    }
}

// The scenario file's lines; nothing runs when one is bad.
Scenario read_scenario(const RunPaths& paths, std::ostream& err) {
    const std::string text = read_text_file(paths.scenario, "scenario file");
    if (text.starts_with("MZ")) {
        throw bench::Error(paths.scenario + " is a module, not a scenario; the order is MODULE SCENARIO.");
    }
    ParseResult parsed = parse_scenario(text);
    for (const ParseError& bad : parsed.errors) err << located(paths.scenario, bad.line, bad.message) << "\n";
    if (!parsed.errors.empty()) {
        throw bench::Error(std::to_string(parsed.errors.size()) + " bad line(s) in " + paths.scenario +
                           "; nothing was run.");
    }
    return std::move(parsed.scenario);
}

// A run that could not start leaves no earlier verdict behind it: a folder
// that holds an earlier run's outputs is replaced by one whose result.json
// says why this run did not start. No folder is made where none was, and a
// folder that itself kept the run from starting is left as it is.
void record_not_started(const RunPaths& paths, const std::string& why) {
    std::error_code ignored;
    if (bench::tool::device_named_by(paths.out.string()) || !fs::exists(paths.out / "result.json", ignored)) return;
    try {
        OutputFolder folder(paths.out);
        folder.write_result(RunDescription{paths.scenario, paths.module, ""}, RunResult{},
                            "the run could not start: " + why);
        folder.complete();
    } catch (const bench::Error&) {
    }
}

int run_started_scenario(const CommandLine& line, const RunPaths& paths, bool& started, std::ostream& out,
                         std::ostream& err) {
    check_input_file(paths.module, input_name(paths.module));
    const Scenario scenario = read_scenario(paths, err);
    if (line.has("--references")) check_folder(line.value("--references"), "folder of reference pictures");
    if (line.has("--sounds")) check_folder(line.value("--sounds"), "folder of sound files");
    OutputFolder folder(paths.out);
    // A gauge that crashes or hangs ends the process with a sentence naming
    // the line; its result.json says so, with what the run found so far.
    const ModuleCallOptions calls = module_call_options(line);
    const ScenarioRunner* running = nullptr;
    RunDescription description{paths.scenario, paths.module, ""}; // the gauges once the panel is loaded
    bench::CrashGuard guard(
        [&] {
            const int at = running != nullptr ? running->current_line() : 0;
            return at > 0 ? "line " + std::to_string(at) + " of " + paths.scenario : std::string("the run's start or end");
        },
        [&] { return "the run stopped there; outputs in " + folder.folder().generic_string() + "/: result.json"; },
        calls.call_limit_seconds);
    guard.record_report_with([&](const std::string& sentence) {
        folder.write_result(description, running != nullptr ? running->result_so_far() : RunResult{}, sentence);
        folder.complete();
    });
    bench::Host host;
    host.call_module_entries(calls.module_entries);
    bench::panels::LoadedPanel loaded = open_for(host, line, paths.module, err);
    bench::Panel& panel = *loaded.panel;
    description.gauge = gauge_names(panel);
    std::vector<ParseError> unknown = check_element_lines(scenario, panel);
    for (const ParseError& bad : unknown) err << located(paths.scenario, bad.line, bad.message) << "\n";
    if (!unknown.empty()) {
        throw bench::Error(std::to_string(unknown.size()) + " bad line(s) in " + paths.scenario +
                           " for the gauges of " + paths.module + "; nothing was run.");
    }
    const fs::path sounds = sound_folder(line, loaded);
    std::optional<AudrelLink> audrel = sound_library(line, sounds, err);
    ReferenceFolder references(paths.references, line.has("--record-references"));
    ScenarioRunner runner(
        host, panel, references,
        [&audrel] {
            if (audrel) audrel->advance_frames(1);
        },
        [&audrel]() -> std::optional<uint32_t> {
            if (!audrel) return std::nullopt;
            return audrel->sounds_loaded();
        });
    running = &runner;
    started = true;
    RunResult result = runner.run(scenario);
    running = nullptr;
    print_notes(host, err);
    if (audrel) report_missing_sounds(*audrel, sounds, err);
    write_outputs(folder, description, result, audrel);
    print_failures(paths, result, out);
    print_summary(paths, result, folder, out, err);
    if (!folder.errors().empty()) return exit_unusable;
    return result.passed() ? exit_passed : exit_failed;
}

int run_scenario(const CommandLine& line, std::ostream& out, std::ostream& err) {
    if (line.positional.size() != 2) throw UsageError("run takes a module or panel file and a scenario file.");
    const RunPaths paths = run_paths(line);
    bool started = false;
    try {
        return run_started_scenario(line, paths, started, out, err);
    } catch (const bench::Error& not_started) {
        if (!started) record_not_started(paths, not_started.what());
        throw;
    }
}

} // namespace

const CommandForm show_form = {
    .name = "show",
    .synopses = {"MODULE.gau [--gauge NAME] [--set ID=VALUE]... [--lighting L] [--filter F] [--scale N] -o FILE.png",
                 "PANEL.panel [--set ID=VALUE]... [--lighting L] [--filter F] [--scale N] -o FILE.png"},
    .summary = "Draws one frame of the gauge, or of every gauge of a panel (docs/panels.md), after one update, as a "
               "PNG picture.",
    .options = {{"--gauge", "NAME", "the gauge of the module to draw (default: its first)"},
                {"--set", "ID=VALUE", "give host variable ID the value VALUE first (repeatable; 123=1, 0x10=nan)"},
                {"--lighting", "L", "day (default), night or night:DIMMING, DIMMING from 0 to 1 (night is 0.7)"},
                {"--filter", "F", "how bitmaps drawn at another size are resampled: area (default), bilinear, nearest"},
                {"--scale", "N", "enlarge the picture N times, 1 to 16 (default 1)"},
                {"-o", "FILE.png", "the picture to write"},
                timeout_option,
                no_module_entries_option,
                bench::tool::debug_option, bench::tool::debug_server_option, bench::tool::break_option},
    .min_arguments = 1,
    .max_arguments = 1,
    .arguments_rule = "show takes one module or panel file",
    .exit_status = "0 the picture was written, 2 a usage error, a file that is no gauge module, a bad panel file or "
                   "an unwritable picture, 3 a module crashed, trapped or hung.",
};

const CommandForm run_form = {
    .name = "run",
    .synopses = {"MODULE.gau SCENARIO [--gauge NAME] [--out DIR] [--references DIR] [--record-references] [--relocate] "
                 "[--sounds DIR]",
                 "PANEL.panel SCENARIO [--out DIR] [--references DIR] [--record-references] [--sounds DIR]",
                 "MODULE.gau|PANEL.panel --list|--list-elements [--gauge NAME]"},
    .summary = "Runs a scenario (bench/SCENARIOS.md) against the gauge, or the gauges of a panel (docs/panels.md), and "
               "writes its pictures, filmstrip, event log and result.json; --list lists each gauge with its elements and "
               "mouse areas instead, --list-elements its elements alone.",
    .options = {{"--gauge", "NAME", "the gauge of the module to run (default: its first)"},
                {"--out", "DIR", "where the outputs go (default: <scenario>.out beside the scenario)"},
                {"--references", "DIR", "the reference pictures (default: references/ beside the scenario's folder)"},
                {"--record-references", nullptr, "store a snapshot that has no reference yet as its reference"},
                {"--sounds", "DIR", "where the sound library looks for sound files (default: the module's folder)"},
                {"--list", nullptr, "list the gauge (name, version, size), its elements and its mouse areas, each "
                                    "numbered as every command names it, and stop"},
                {"--list-elements", nullptr, "list the gauge's elements, as `expect text` numbers them, and stop"},
                {"--relocate", nullptr, "load the modules away from their preferred base, so the loader relocates them"},
                timeout_option,
                no_module_entries_option,
                bench::tool::debug_option, bench::tool::debug_server_option, bench::tool::break_option},
    .min_arguments = 1,
    .max_arguments = 2,
    .arguments_rule = "run takes a module or panel file and a scenario file",
    .exit_status = "0 every expectation passed, 1 one failed, 2 a usage error, a bad scenario line, a file that is "
                   "no gauge module, a bad panel file or an unwritable output, 3 a module crashed, trapped or hung.",
};

int show_command(const Arguments& args, std::ostream& out, std::ostream& err) {
    return run_subcommand(show_form, args, out, err, [&](const CommandLine& line) { return show_gauge(line, out, err); });
}

int run_command(const Arguments& args, std::ostream& out, std::ostream& err) {
    return run_subcommand(run_form, args, out, err, [&](const CommandLine& line) {
        bench::load_modules_relocated(line.has("--relocate"));
        return line.has("--list") || line.has("--list-elements") ? list_gauges(line, out, err)
                                                                 : run_scenario(line, out, err);
    });
}

} // namespace gaugebench
