// A gauge's own cost: every function the host calls in the module, timed
// while the module's panel services and sound library do nothing, beside a
// baseline of the same number of calls through the same kinds of function
// pointers into do-nothing functions.
//
// What is timed, per gauge:
//   - the seven standard routines (query, install, initialize and kill are
//     one-offs of the gauge's life; update, generate and draw run every frame),
//   - the gauge callback with codes 2, 6 and 12 (version 700; 6 runs every frame),
//   - every element callback (the host calls them inside element_list_update
//     every frame; here they are called directly),
//   - every mouse function of the mouse-area table,
//   - a whole frame: the callback with code 6, update, every element callback,
//     generate and draw, in the host's order.
// The baseline of an entry is the same number of calls through the same kinds
// of function pointers into do-nothing functions: one call of a do-nothing
// function of the entry's form, plus the calls the module's function made out
// in a counting pass (for `ap_update`: one element_list_update and ten
// lookup_var), each timed in a loop of its own. The ratio module/baseline
// says how far the module is above what its calls alone cost: 1 is the limit
// of an entry that does nothing but its calls.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bench/host/gauge_host.h"
#include "bench/perf/heap_watch.h"
#include "bench/perf/null_services.h"
#include "bench/perf/timing.h"

namespace bench::perf {

enum class EntryForm : uint8_t {
    routine,        // query, initialize, update, draw, kill
    install,
    generate,
    gauge_callback,
    mouse_function,
    var_callback,   // icons and sliders
    string_callback,
};

// One call the host makes into a module: the function, of the form named,
// and its arguments.
struct EntryCall {
    EntryForm form = EntryForm::routine;
    PUPDATE_ROUTINE routine = nullptr;
    PINSTALL_ROUTINE install = nullptr;
    PGENERATE_ROUTINE generate = nullptr;
    PGAUGE_CALLBACK gauge_callback = nullptr;
    PMOUSE_FUNCTION mouse_function = nullptr;
    PMODULE_VAR_CALLBACK var_callback = nullptr;
    PSTRING_CALLBACK string_callback = nullptr;

    void* resource_handle = nullptr;
    uint32_t phase = 0;
    GAUGEHDR* gauge = nullptr;
    int32_t service_code = 0;
    PIXPOINT point{};
    uint32_t mouse_flags = 0;
    MODULE_VAR* var = nullptr;
    double value = 0.0;
};

// Makes the call once.
void invoke(const EntryCall& call);
// The same call with the module's function replaced by the do-nothing
// function of its form.
EntryCall baseline_of(const EntryCall& call);

enum class EntryUse { once, every_frame, mouse };

// The name of the entry that times a whole frame.
constexpr const char* whole_frame_name = "whole frame";

struct EntryFigures {
    std::string name;      // "update", "gauge callback 6", "callback of element 3 (string)", ...
    EntryUse use = EntryUse::once;
    CallCounts calls_out;  // per call, from the counting pass
    uint32_t calls_per_run = 0;
    Spread module_ns;      // per call
    Spread baseline_ns;
    double ratio() const { return baseline_ns.median > 0.0 ? module_ns.median / baseline_ns.median : 0.0; }
};

// Heap calls the watch saw while the entries ran.
struct HeapTally {
    uint64_t during_frames = 0; // every-frame entries and host frames
    uint64_t elsewhere = 0;     // one-offs and mouse functions
    // The frames' calls by function: {"calloc of msvcrt.dll", 3}, ...
    std::map<std::string, uint64_t> frame_calls;
};

// Adds the heap calls since `before` to the tally: to the frames' figure when
// `during_frames`, else to the other one.
void tally_heap_calls(const HeapWatch& heap, bool during_frames, const std::vector<uint32_t>& before, HeapTally& tally);

struct CostOptions {
    int runs = 7;                     // timed runs per entry, after one untimed
    double min_run_seconds = 0.002;   // each run lasts at least this long
};

// Measures every entry of `session`'s gauge, which the real host has
// installed. Meanwhile the module's import table names the counting or the
// do-nothing services, and its sound-library imports lead to counting or
// do-nothing operations; both are put back before returning. Throws Error
// if the module's imports cannot be redirected.
std::vector<EntryFigures> measure_own_cost(Module& module, GaugeSession& session, const CostOptions& options,
                                           const HeapWatch& heap, HeapTally& tally);

} // namespace bench::perf
