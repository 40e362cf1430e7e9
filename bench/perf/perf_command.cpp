#include "bench/perf/perf.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "bench/perf/report.h"
#include "bench/tool/error.h"
#include "bench/tool/exit_codes.h"

namespace bench::perf {
namespace {

using tool::UsageError;

// The deliverables that --all looks for.
constexpr const char* all_modules[] = {"Brenlow.gau", "Quellan.gau", "Vostrel.gau", "Dravon.gau"};
constexpr int max_runs = 1000;

// The modules to measure: those named, or the deliverables present in the
// --all folder, saying which are absent.
std::vector<std::string> modules_to_measure(const tool::CommandLine& line, std::ostream& out) {
    if (line.has("--all") == !line.positional.empty()) {
        throw UsageError(line.positional.empty() ? "Name the modules to measure, or --all DIR."
                                                 : "Name modules or --all DIR, not both.");
    }
    if (!line.has("--all")) return line.positional;
    const std::string dir = line.value("--all");
    std::vector<std::string> found;
    for (const char* name : all_modules) {
        const std::filesystem::path path = std::filesystem::path(dir) / name;
        std::error_code ignored;
        if (std::filesystem::is_regular_file(path, ignored)) {
            found.push_back(path.generic_string());
        } else {
            out << name << ": not in " << dir << ", skipped.\n";
        }
    }
    if (found.empty()) throw Error(dir + " holds none of the four gauge modules.");
    return found;
}

int measure_all(const tool::CommandLine& line, std::ostream& out, std::ostream& err) {
    MeasureOptions options;
    options.cost.runs = tool::whole_number_option(line, "--runs", CostOptions{}.runs, 1, max_runs);
    const std::vector<std::string> paths = modules_to_measure(line, out);

    int status = tool::exit_passed;
    std::vector<ModuleFigures> measured;
    for (const std::string& path : paths) {
        try {
            ModuleFigures figures = measure_module(path, options);
            print_module(out, figures, options);
            if (figures.heap.during_frames != 0) {
                err << "gaugebench perf: " << path << " made " << figures.heap.during_frames
                    << " heap calls during frames; a gauge must allocate nothing per frame.\n";
                status = std::max(status, tool::exit_failed);
            }
            measured.push_back(std::move(figures));
        } catch (const Error& error) {
            err << "gaugebench perf: " << error.what() << "\n";
            status = tool::exit_unusable;
        }
    }
    if (!measured.empty()) print_summary(out, measured);
    out.flush();
    return status;
}

} // namespace

const tool::CommandForm perf_form = {
    .name = "perf",
    .synopses = {"[--runs N] MODULE.gau [MODULE.gau ...]", "[--runs N] --all DIR"},
    .summary = "Measures a module's own cost per routine beside a do-nothing baseline, its heap calls during "
               "frames, and whole host frames per second.",
    .options = {{"--runs", "N", "how many timed runs of each entry give its spread"},
                {"--all", "DIR", "measure Brenlow, Quellan, Vostrel and Dravon in DIR"}},
    .min_arguments = 0,
    .max_arguments = 1000,
    .arguments_rule = "perf takes module files",
    .exit_status = "0 every module was measured and made no heap call during frames, 1 one made heap calls "
                   "during frames, 2 a usage error, a file that is no gauge module or a gauge that faulted; "
                   "timings never change it.",
};

int run_perf(const tool::Arguments& args, std::ostream& out, std::ostream& err) {
    return tool::run_subcommand(perf_form, args, out, err,
                                [&](const tool::CommandLine& line) { return measure_all(line, out, err); });
}

} // namespace bench::perf
