#include "bench/perf/measure.h"


#include "bench/host/crash_guard.h"

namespace bench::perf {
namespace {

// Frames before any timing: the first update's one-time work (the sound
// gauge's first-update event, fonts made at the first plot) is behind them.
constexpr int warm_up_frames = 20;

HostFrameFigures time_host_frames(GaugeSession& session, const MeasureOptions& options) {
    const TimedRun frames = [&](uint32_t n) {
        const int64_t start = ticks_now();
        for (uint32_t i = 0; i < n; ++i) session.frame();
        return ticks_now() - start;
    };
    HostFrameFigures figures;
    figures.frames_per_run = calls_per_run(frames, options.min_host_run_seconds);
    const double us_per_tick = 1e6 / ticks_per_second();
    std::vector<double> us;
    for (int r = 0; r < options.cost.runs; ++r) {
        us.push_back(static_cast<double>(frames(figures.frames_per_run)) * us_per_tick / figures.frames_per_run);
    }
    figures.microseconds = spread_of(us);
    return figures;
}

} // namespace

ModuleFigures measure_module(const std::string& path, const MeasureOptions& options) {
    const char* stage = "loading";
    CrashGuard guard([&] { return "the " + std::string(stage) + " of " + path; },
                     [&] { return "perf stopped there; " + path + " was not measured"; },
                     options.calls.call_limit_seconds);
    Host host;
    host.call_module_entries(options.calls.module_entries);
    std::string error;
    std::unique_ptr<Module> module = Module::load(path, error);
    if (!module) throw Error(error);
    GAUGEHDR* gauge = module->gauge();
    if (gauge == nullptr) throw Error(path + " holds no gauge.");

    ModuleFigures figures;
    figures.file = path;
    figures.gauge = gauge->gauge_name != nullptr ? gauge->gauge_name : "";
    figures.header_version = gauge->gauge_header_version;

    host.attach(*module);
    {
        GaugeSession session(host, *module, gauge);
        stage = "start";
        session.start();
        stage = "timing";
        {
            // Installing is no frame; from here on every heap call the module makes is counted.
            HeapWatch heap(*module);
            figures.heap_functions = heap.watched();
            const std::vector<uint32_t> before = heap.reading();
            for (int i = 0; i < warm_up_frames; ++i) session.frame();
            figures.host_frame = time_host_frames(session, options);
            tally_heap_calls(heap, true, before, figures.heap);
            figures.entries = measure_own_cost(*module, session, options.cost, heap, figures.heap);
        }
        stage = "end";
        session.kill();
    }
    module.reset(); // its deinit entry, under the guard
    return figures;
}

} // namespace bench::perf
