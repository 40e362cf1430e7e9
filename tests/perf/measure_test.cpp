// measure_module on the built modules: the calls each entry makes out
// (counted with the counting services), the heap figures, and the shape of
// the timing figures. Short runs: these tests look at counts, not at time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "bench/perf/measure.h"

namespace {

using bench::perf::EntryFigures;
using bench::perf::ModuleFigures;
using bench::perf::OutCall;

bench::perf::MeasureOptions quick() {
    bench::perf::MeasureOptions options;
    options.cost.runs = 1;
    options.cost.min_run_seconds = 0.0002;
    options.min_host_run_seconds = 0.002;
    return options;
}

const EntryFigures& entry(const ModuleFigures& figures, const std::string& name) {
    auto it = std::find_if(figures.entries.begin(), figures.entries.end(),
                           [&](const EntryFigures& e) { return e.name == name; });
    if (it == figures.entries.end()) throw std::runtime_error(figures.file + " has no entry " + name);
    return *it;
}

struct ModuleCase {
    const char* path;
    uint32_t update_services; // update is one service call, more only for ap_update
};

std::vector<ModuleCase> deliverables() {
    std::vector<ModuleCase> cases;
#ifdef DRAVON_MODULE_PATH
    cases.push_back({DRAVON_MODULE_PATH, 1});
#endif
#ifdef BRENLOW_MODULE_PATH
    cases.push_back({BRENLOW_MODULE_PATH, 1});
#endif
#ifdef QUELLAN_MODULE_PATH
    cases.push_back({QUELLAN_MODULE_PATH, 11});
#endif
#ifdef VOSTREL_MODULE_PATH
    cases.push_back({VOSTREL_MODULE_PATH, 1});
#endif
    return cases;
}

TEST(Measure, DeliverablesMakeOneServiceCallPerFrameRoutineAndNoHeapCall) {
    for (const ModuleCase& c : deliverables()) {
        SCOPED_TRACE(c.path);
        const ModuleFigures figures = bench::perf::measure_module(c.path, quick());
        EXPECT_EQ(entry(figures, "update").calls_out.services(), c.update_services);
        EXPECT_EQ(entry(figures, "update").calls_out[OutCall::element_list_update], 1u);
        EXPECT_EQ(entry(figures, "generate").calls_out[OutCall::element_list_generate], 1u);
        EXPECT_EQ(entry(figures, "generate").calls_out.services(), 1u);
        EXPECT_EQ(entry(figures, "draw").calls_out[OutCall::element_list_plot], 1u);
        EXPECT_EQ(entry(figures, "draw").calls_out.services(), 1u);
        EXPECT_EQ(figures.heap.during_frames, 0u);
        EXPECT_EQ(figures.heap.elsewhere, 0u);
        EXPECT_TRUE(figures.heap.frame_calls.empty());
    }
}

#ifdef QUELLAN_MODULE_PATH
TEST(Measure, ApUpdateLooksUpTheTenLampVariables) {
    const ModuleFigures figures = bench::perf::measure_module(QUELLAN_MODULE_PATH, quick());
    EXPECT_EQ(entry(figures, "update").calls_out[OutCall::lookup_var], 10u);
    EXPECT_EQ(entry(figures, "install").calls_out[OutCall::mouse_list_install], 1u);
    // The FD button's function looks up its gate and, above 17, sends its event.
    const auto fd = std::find_if(figures.entries.begin(), figures.entries.end(), [](const EntryFigures& e) {
        return e.calls_out[OutCall::lookup_var] == 1 && e.calls_out[OutCall::trigger_key_event] == 1;
    });
    EXPECT_NE(fd, figures.entries.end());
}
#endif

#ifdef VOSTREL_MODULE_PATH
// Every variable reads 250: all sixteen slots are requested, slots 1 to 14
// send their events, 15 and 16 repeat without one.
TEST(Measure, SoundGaugePreUpdateReadsSixteenVariablesAndStartsSixteenSounds) {
    const ModuleFigures figures = bench::perf::measure_module(VOSTREL_MODULE_PATH, quick());
    const EntryFigures& pre_update = entry(figures, "gauge callback 6");
    EXPECT_EQ(pre_update.use, bench::perf::EntryUse::every_frame);
    EXPECT_EQ(pre_update.calls_out[OutCall::lookup_var], 16u);
    EXPECT_EQ(pre_update.calls_out[OutCall::trigger_key_event], 14u);
    EXPECT_EQ(pre_update.calls_out[OutCall::sound_play], 16u);
    EXPECT_EQ(entry(figures, "gauge callback 2").calls_out[OutCall::sound_load], 16u);
    EXPECT_EQ(entry(figures, "gauge callback 12").calls_out[OutCall::sound_free], 16u);
    EXPECT_EQ(entry(figures, "whole frame").calls_out.sound(), 16u);
}
#endif

TEST(Measure, WholeFrameAddsUpTheFrameEntries) {
    const ModuleFigures figures = bench::perf::measure_module(PERFHEAPFIXTURE_MODULE_PATH, quick());
    uint32_t services = 0;
    for (const EntryFigures& e : figures.entries) {
        if (e.use == bench::perf::EntryUse::every_frame && e.name != "whole frame") services += e.calls_out.services();
    }
    EXPECT_EQ(entry(figures, "whole frame").calls_out.services(), services);
    EXPECT_EQ(services, 3u); // update, generate, draw
}

TEST(Measure, FindsTheFixturesHeapCallsInFramesAndElsewhere) {
    const ModuleFigures figures = bench::perf::measure_module(PERFHEAPFIXTURE_MODULE_PATH, quick());
    EXPECT_GT(figures.heap.during_frames, 0u);
    EXPECT_GT(figures.heap.elsewhere, 0u); // the mouse function
    std::vector<std::string> functions;
    uint64_t total = 0;
    for (const auto& [function, calls] : figures.heap.frame_calls) {
        functions.push_back(function);
        total += calls;
    }
    EXPECT_EQ(functions, (std::vector<std::string>{"HeapAlloc of KERNEL32.dll", "HeapFree of KERNEL32.dll",
                                                   "free of msvcrt.dll", "malloc of msvcrt.dll"}));
    EXPECT_EQ(total, figures.heap.during_frames);
    // Each call of update, draw or a whole frame allocates and frees: the pairs match.
    const auto& calls = figures.heap.frame_calls;
    EXPECT_EQ(calls.at("malloc of msvcrt.dll"), calls.at("free of msvcrt.dll"));
    EXPECT_EQ(calls.at("HeapAlloc of KERNEL32.dll"), calls.at("HeapFree of KERNEL32.dll"));
}

TEST(Measure, TimingFiguresArePositiveAndOrdered) {
    const ModuleFigures figures = bench::perf::measure_module(PERFHEAPFIXTURE_MODULE_PATH, quick());
    ASSERT_FALSE(figures.entries.empty());
    for (const EntryFigures& e : figures.entries) {
        SCOPED_TRACE(e.name);
        EXPECT_GE(e.calls_per_run, 16u);
        for (const bench::perf::Spread& s : {e.module_ns, e.baseline_ns}) {
            EXPECT_GT(s.min, 0.0);
            EXPECT_LE(s.min, s.median);
            EXPECT_LE(s.median, s.max);
            EXPECT_TRUE(std::isfinite(s.max));
        }
        EXPECT_GT(e.ratio(), 0.0);
    }
    EXPECT_GT(figures.host_frame.frames_per_second(), 0.0);
    EXPECT_GT(figures.host_frame.frames_per_run, 0u);
}

} // namespace
