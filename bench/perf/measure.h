// The figures of one module: its own cost per entry, the heap calls it made
// during frames, and the cost of a whole host frame with the real host.
#pragma once

#include <string>
#include <vector>

#include "bench/perf/module_cost.h"
#include "bench/host/module_call_options.h"

namespace bench::perf {

struct HostFrameFigures {
    uint32_t frames_per_run = 0;
    Spread microseconds; // per frame
    double frames_per_second() const { return microseconds.median > 0.0 ? 1e6 / microseconds.median : 0.0; }
};

struct ModuleFigures {
    std::string file;        // as given
    std::string gauge;       // its name
    uint32_t header_version = 0;
    std::vector<EntryFigures> entries;
    HostFrameFigures host_frame;
    std::vector<std::string> heap_functions; // the imports the heap watch counted
    HeapTally heap;
};

struct MeasureOptions {
    CostOptions cost;
    double min_host_run_seconds = 0.05; // each timed run of host frames lasts at least this long
    tool::ModuleCallOptions calls;      // --timeout, --no-module-entries
};

// Loads the module at `path` into a host of its own, installs its first
// gauge and measures it. Throws Error with one sentence when the file is no
// gauge module or the gauge faults in the host. A module that crashes or
// hangs ends the process with the crash guard's sentence.
ModuleFigures measure_module(const std::string& path, const MeasureOptions& options);

} // namespace bench::perf
