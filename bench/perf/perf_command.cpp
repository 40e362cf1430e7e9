#include "bench/perf/perf.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iostream>

#include "bench/perf/report.h"

namespace bench::perf {
namespace {

constexpr int exit_measured = 0;
constexpr int exit_heap_calls = 1;
constexpr int exit_unusable = 2;

// The deliverables that --all looks for.
constexpr const char* all_modules[] = {"Brenlow.gau", "Quellan.gau", "Vostrel.gau", "Dravon.gau"};
constexpr int max_runs = 1000;

const char* const usage_text =
    "usage: gaugebench perf [--runs N] MODULE.gau [MODULE.gau ...]\n"
    "       gaugebench perf [--runs N] --all DIR\n";

struct Request {
    std::vector<std::string> modules;
    std::string all_dir; // with --all
    int runs = CostOptions{}.runs;
};

// Parses the arguments; on a fault returns false with `problem` set.
bool parse(const std::vector<std::string>& args, Request& request, std::string& problem) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--runs" || arg == "--all") {
            if (i + 1 == args.size()) {
                problem = arg + " needs a value.";
                return false;
            }
            const std::string& value = args[++i];
            if (arg == "--all") {
                request.all_dir = value;
                continue;
            }
            int runs = 0;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), runs);
            if (ec != std::errc{} || end != value.data() + value.size() || runs < 1 || runs > max_runs) {
                problem = "--runs takes a whole number from 1 to " + std::to_string(max_runs) + ", not '" + value +
                          "'.";
                return false;
            }
            request.runs = runs;
        } else if (arg.starts_with("--")) {
            problem = "unknown option '" + arg + "'.";
            return false;
        } else {
            request.modules.push_back(arg);
        }
    }
    if (request.all_dir.empty() == request.modules.empty()) {
        problem = request.modules.empty() ? "name the modules to measure, or --all DIR."
                                          : "name modules or --all DIR, not both.";
        return false;
    }
    return true;
}

// The deliverables present in `dir`; says which are absent.
std::vector<std::string> modules_in(const std::string& dir, std::ostream& out) {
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
    return found;
}

} // namespace

int run_perf(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Request request;
    std::string problem;
    if (!parse(args, request, problem)) {
        err << "gaugebench perf: " << problem << "\n" << usage_text;
        return exit_unusable;
    }
    std::vector<std::string> paths = request.modules;
    if (!request.all_dir.empty()) {
        paths = modules_in(request.all_dir, out);
        if (paths.empty()) {
            err << "gaugebench perf: " << request.all_dir << " holds none of the four gauge modules.\n";
            return exit_unusable;
        }
    }
    MeasureOptions options;
    options.cost.runs = request.runs;

    int status = exit_measured;
    std::vector<ModuleFigures> measured;
    for (const std::string& path : paths) {
        try {
            ModuleFigures figures = measure_module(path, options);
            print_module(out, figures, options);
            if (figures.heap.during_frames != 0) {
                err << "gaugebench perf: " << path << " made " << figures.heap.during_frames
                    << " heap calls during frames; a gauge must allocate nothing per frame.\n";
                status = std::max(status, exit_heap_calls);
            }
            measured.push_back(std::move(figures));
        } catch (const Error& error) {
            err << "gaugebench perf: " << error.what() << "\n";
            status = exit_unusable;
        }
    }
    if (!measured.empty()) print_summary(out, measured);
    out.flush();
    return status;
}

} // namespace bench::perf

int run_perf(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return bench::perf::run_perf(args, std::cout, std::cerr);
}
