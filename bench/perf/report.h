// The text of `gaugebench perf`: a table per module, then a summary line
// per module.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "bench/perf/measure.h"

namespace bench::perf {

void print_module(std::ostream& out, const ModuleFigures& figures, const MeasureOptions& options);
void print_summary(std::ostream& out, const std::vector<ModuleFigures>& modules);

// A module that could not be measured, and why.
struct Unmeasured {
    std::string file;
    std::string error;
};

// Every figure of the text as one JSON document:
//   {"runs": N, "variable_value": V, "modules": [{"file", "gauge", "header_version",
//    "entries": [{"name", "use", "calls_out": {"services", "sound"}, "calls_per_run",
//                 "module_ns": {"min", "median", "max"}, "baseline_ns": {...}, "ratio"}],
//    "heap": {"during_frames", "frame_calls": {FUNCTION: N}, "elsewhere", "watched": [...]},
//    "host_frame": {"frames_per_run", "microseconds": {...}, "frames_per_second"}}],
//    "unmeasured": [{"file", "error"}]}
std::string figures_json(const std::vector<ModuleFigures>& modules, const std::vector<Unmeasured>& unmeasured,
                         const MeasureOptions& options);

} // namespace bench::perf
