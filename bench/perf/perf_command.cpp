#include "bench/perf/perf.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <ostream>

#include "bench/perf/report.h"
#include "bench/tool/error.h"
#include "bench/tool/exit_codes.h"

namespace bench::perf {
namespace {

using tool::UsageError;

constexpr int max_runs = 1000;

// Every .gau in `dir`, in name order.
std::vector<std::string> modules_in(const std::string& dir) {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        const std::filesystem::path& path = entry.path();
        std::error_code ignored;
        if (path.extension() == ".gau" && entry.is_regular_file(ignored)) found.push_back(path.generic_string());
    }
    if (error) throw Error("cannot read the folder " + dir + ".");
    if (found.empty()) throw Error(dir + " holds no .gau module.");
    std::sort(found.begin(), found.end());
    return found;
}

// The modules named, a folder standing for every module in it.
std::vector<std::string> modules_to_measure(const tool::CommandLine& line) {
    std::vector<std::string> paths;
    for (const std::string& given : line.positional) {
        std::error_code ignored;
        if (!std::filesystem::is_directory(given, ignored)) {
            paths.push_back(given);
            continue;
        }
        for (std::string& path : modules_in(given)) paths.push_back(std::move(path));
    }
    return paths;
}

int measure_all(const tool::CommandLine& line, std::ostream& out, std::ostream& err) {
    MeasureOptions options;
    options.cost.runs = tool::whole_number_option(line, "--runs", CostOptions{}.runs, 1, max_runs);
    options.calls = tool::module_call_options(line);
    const bool json = line.has("--json");
    const std::vector<std::string> paths = modules_to_measure(line);

    int status = tool::exit_passed;
    std::vector<ModuleFigures> measured;
    std::vector<Unmeasured> unmeasured;
    for (const std::string& path : paths) {
        try {
            ModuleFigures figures = measure_module(path, options);
            if (!json) print_module(out, figures, options);
            if (figures.heap.during_frames != 0) {
                err << "gaugebench perf: " << path << " made " << figures.heap.during_frames
                    << " heap calls during frames; a gauge must allocate nothing per frame.\n";
                status = std::max(status, tool::exit_failed);
            }
            measured.push_back(std::move(figures));
        } catch (const Error& error) {
            err << "gaugebench perf: " << error.what() << "\n";
            unmeasured.push_back({path, error.what()});
            status = tool::exit_unusable;
        }
    }
    if (json) {
        out << figures_json(measured, unmeasured, options);
    } else if (!measured.empty()) {
        print_summary(out, measured);
    }
    out.flush();
    return status;
}

} // namespace

const tool::CommandForm perf_form = {
    .name = "perf",
    .synopses = {"[--runs N] [--json] MODULE.gau|DIR ..."},
    .summary = "Measures a module's own cost per routine beside a do-nothing baseline, its heap calls during "
               "frames, and whole host frames per second.",
    .options = {{"--runs", "N", "how many timed runs of each entry give its spread"},
                {"--json", nullptr, "print the figures as one JSON document instead of text"},
                tool::timeout_option,
                tool::no_module_entries_option},
    .min_arguments = 1,
    .max_arguments = SIZE_MAX,
    .arguments_rule = "perf takes module files, or folders whose .gau modules it measures",
    .exit_status = "0 every module was measured and made no heap call during frames, 1 one made heap calls "
                   "during frames, 2 a usage error, a file that is no gauge module or a gauge that faulted, "
                   "3 a module crashed, trapped or hung; timings never change it.",
};

int run_perf(const tool::Arguments& args, std::ostream& out, std::ostream& err) {
    return tool::run_subcommand(perf_form, args, out, err,
                                [&](const tool::CommandLine& line) { return measure_all(line, out, err); });
}

} // namespace bench::perf
