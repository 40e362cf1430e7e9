// One stress run: a gauge driven frame after frame with hostile variable
// values, random mouse actions in and around its areas, failures switched on
// and off, and kill-and-install cycles, every call followed by the checks:
//   text     every string's text is NUL-terminated within its character
//            count, and the guard bytes after its buffer are intact;
//   events   every event sent is one that the gauge's mouse-area table names,
//            or one its code sends (its rules, gauge_rules.h) with a value it
//            may carry; without rules, any host event its code sends;
//   lookups  with rules that list variables, only those are looked up;
//   records  the records the module may not write are unchanged (RecordWatch);
// plus every fault that the host met in a service call the module made.
// A fault that persists (a broken guard, an unterminated text) is reported
// when it appears, a change of a record once per change; of violations of one
// kind the first few are printed and the rest counted.
//
// A frame: now and then (1 in 400) a kill-and-install cycle, with mouse
// actions while the gauge is killed; now and then (1 in 10) a failure switched
// on or off, a key of the gauge's failure lists or a random one; new values
// for most variables (those the records name, those the module asks for with
// lookup_var, every one of framework/host_ids.h); update, generate with a
// varied phase, draw; then up to three mouse actions of every kind (left and
// right click, press, drag, repeat, release, hover) in and around every area
// and outside the gauge.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/host/gauge_host.h"
#include "bench/stress/gauge_rules.h"
#include "bench/stress/hostile_values.h"
#include "bench/stress/record_watch.h"

namespace bench::stress {

struct StressFigures {
    uint64_t frames = 0;
    uint64_t calls = 0;  // host steps that may run module code, each followed by the checks
    uint64_t checks = 0;
    uint64_t events = 0; // events sent, each checked
    uint64_t violations = 0;
    uint64_t kill_install_cycles = 0;
    uint64_t variables = 0; // host variables fed, those learned from lookup_var included
    double seconds = 0.0;
};

class StressRun {
public:
    // `session` drives `gauge` of `module`, attached to `host`. Violations are
    // printed to `out` as they are found, one line each; with `name_gauge`
    // each line names the gauge (several runs share one host).
    StressRun(Host& host, Module& module, GAUGEHDR& gauge, GaugeSession& session, GaugeRules rules, uint32_t seed,
              std::ostream& out, bool name_gauge = false);

    // Starts the gauge (query, install, initialize) and runs `frames` frames,
    // then kills it. Throws Error when the gauge cannot even start. A gauge
    // that cannot be started again after a kill ends the run early.
    void run(uint64_t frames);

    // The same run in steps, for several gauges in one host taking turns
    // within each frame: start(), then per frame begin_frame() (false: the
    // gauge could not be started again, and the run is over),
    // generate_frame(), draw_frame(), end_frame(); finish() kills the gauge.
    void start();
    bool begin_frame();
    void generate_frame();
    void draw_frame();
    void end_frame();
    void finish();
    bool over() const { return over_; }

    StressFigures figures() const;
    // The host variables the run feeds, first learned first.
    const std::vector<uint32_t>& variables_fed() const { return variable_order_; }
    // "frame F during CALL", for a crash report.
    std::string where() const;

private:
    struct StringElement {
        const ELEMENT_STRING* element;
        std::string label;
        uint32_t char_count; // as the record had it before the run
        const char* buffer;  // the host's text buffer while installed, else null
    };

    bool step(const std::string& call, const std::function<void()>& body);
    void after_step();
    void learn_from_calls();
    void learn_table_events();
    void check_events();
    void check_texts();
    struct EventFault {
        std::string what; // empty: no fault
        std::string kind;
    };

    // Counts a violation; prints it while its kind (`what` when empty) has
    // been seen only a few times.
    void violation(const std::string& what, const std::string& kind = {});
    void report_repeats();

    bool start_gauge();
    bool kill_install_cycle();
    void set_variables();
    void switch_failure();
    void mouse_action();
    PIXPOINT gauge_size() const;
    void refresh_child_boxes();
    EventFault event_fault(const SentEvent& event) const;

    Host& host_;
    Module& module_;
    GAUGEHDR& gauge_;
    std::string gauge_name_;
    GaugeSession& session_;
    GaugeRules rules_;
    RecordWatch records_;
    Chooser choose_;
    std::ostream& out_;
    std::string violation_prefix_; // "violation: " or "violation: gauge \"X\", "
    bool over_ = false;

    std::vector<StringElement> strings_;
    std::set<uint32_t> variables_;
    std::vector<uint32_t> variable_order_; // variables_ in the order they were learned
    std::vector<uint32_t> failure_keys_;   // named by the failure lists
    std::set<uint32_t> table_events_;      // child event ids of the mouse-area table
    std::vector<MOUSE_BOX> child_boxes_;   // in gauge pixels
    std::set<std::string> open_text_faults_;
    std::map<std::string, uint64_t> repeats_; // violations by kind
    std::vector<std::string> repeat_order_;   // their kinds, first seen first

    uint64_t frame_ = 0; // the frame in progress, 0 before the first
    std::string call_;
    std::string last_fault_; // the last fault the host met, for a failed start
    StressFigures figures_;
    std::chrono::steady_clock::time_point started_;
};

} // namespace bench::stress
