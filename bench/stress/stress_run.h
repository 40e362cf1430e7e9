// One stress run: a gauge driven frame after frame with hostile variable
// values, random mouse actions in and around its areas, failures switched on
// and off, and kill-and-install cycles, every call followed by the checks of
// call_checks.h, plus every fault that the host met in a service call the
// module made. Of violations of one kind the first few are printed and the
// rest counted.
//
// Guided (a checked build's coverage table, coverage.h): frames come from the
// Explorer, episodes kept when they reach new edges and mutated, with values
// from the ValuePool that the gauge's code, records, rules and scenarios
// fill; each frame is data (frame_input.h), so the first violation of each
// kind comes with the episode that showed it, for shrinking.
//
// Unguided (a release build): a frame is now and then (1 in 400) a
// kill-and-install cycle, with mouse actions while the gauge is killed; now
// and then (1 in 10) a failure switched on or off, a key of the gauge's
// failure lists or a random one; new values for most variables (those the
// records name, those the module asks for with lookup_var, every one of
// framework/host_ids.h); update, generate with a varied phase, draw; then up
// to three mouse actions of every kind (left and right click, press, drag,
// repeat, release, hover) in and around every area and outside the gauge.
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
#include "bench/stress/call_checks.h"
#include "bench/stress/coverage.h"
#include "bench/stress/explorer.h"
#include "bench/stress/gauge_rules.h"
#include "bench/stress/hostile_values.h"
#include "bench/stress/value_pool.h"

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
    bool guided = false;
    uint32_t edges = 0;         // of the module, with a coverage table
    uint32_t edges_reached = 0;
    uint64_t corpus = 0;        // episodes kept for reaching new edges
    uint64_t pool_values = 0;   // values the gauge suggested
};

// The first violation of one kind in a guided run, with the frames of the
// episode that showed it (the frame in progress the last).
struct Finding {
    std::string kind;
    std::string what;
    FrameSequence frames;
};

// One point of a run's coverage: edges reached after that many frames.
struct CoveragePoint {
    uint64_t frames;
    uint32_t edges;
};

// The call a step makes ("update", "left click at (3, 4)", "generate (phase
// 0x1)"), told as text only when a violation or a crash report needs it.
struct StepName {
    enum class Form : uint8_t { plain, at, from_to, phase };
    const char* text = "";
    Form form = Form::plain;
    PIXPOINT at{};
    PIXPOINT to{};
    uint32_t phase = 0;

    static StepName plain(const char* text) { return {text}; }
    static StepName point(const char* text, PIXPOINT at) { return {text, Form::at, at}; }
    static StepName from_to(const char* text, PIXPOINT at, PIXPOINT to) { return {text, Form::from_to, at, to}; }
    static StepName with_phase(const char* text, uint32_t phase) { return {text, Form::phase, {}, {}, phase}; }
    std::string told() const;
};

class StressRun {
public:
    // `session` drives `gauge` of `module`, attached to `host`. Violations are
    // printed to `out` as they are found, one line each; with `name_gauge`
    // each line names the gauge (several runs share one host).
    // With `coverage`, the run is guided by it.
    StressRun(Host& host, Module& module, GAUGEHDR& gauge, GaugeSession& session, GaugeRules rules, uint32_t seed,
              std::ostream& out, bool name_gauge = false, Coverage* coverage = nullptr);

    // Starts the gauge (query, install, initialize) and runs `frames` frames,
    // then kills it. Throws Error when the gauge cannot even start. A gauge
    // that cannot be started again after a kill ends the run early.
    void run(uint64_t frames);
    // Runs exactly these frames (a replay: no guidance, no new choices).
    void replay(const FrameSequence& frames);
    // Called about once a second during run() with the figures so far.
    void on_progress(std::function<void(const StressFigures&)> progress) { progress_ = std::move(progress); }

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
    // Guided: the first violation of each kind, with its episode.
    const std::vector<Finding>& findings() const { return findings_; }
    // Guided: edges reached as the run went, a point every few frames.
    const std::vector<CoveragePoint>& coverage_curve() const { return curve_; }
    // The kinds of violation seen, first seen first.
    const std::vector<std::string>& violation_kinds() const { return repeat_order_; }

private:
    template <class Body>
    bool step(const StepName& call, const Body& body);
    void after_step();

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
    void learn_variable(uint32_t id);
    // Guided frames: what comes before the update, and the mouse actions after.
    bool begin_input_frame();
    void apply_before(const FrameInput& frame);
    void apply_mouse(const MouseInput& mouse);
    void end_input_frame();
    void take_coverage();

    Host& host_;
    Module& module_;
    GAUGEHDR& gauge_;
    std::string gauge_name_;
    GaugeSession& session_;
    Chooser choose_;
    std::ostream& out_;
    std::string violation_prefix_; // "violation: " or "violation: gauge \"X\", "
    bool over_ = false;
    CallChecks checks_;

    std::set<uint32_t> variables_;
    std::vector<uint32_t> variable_order_; // variables_ in the order they were learned
    std::vector<uint32_t> failure_keys_;   // named by the failure lists
    std::vector<MOUSE_BOX> child_boxes_;   // in gauge pixels
    std::map<std::string, uint64_t> repeats_; // violations by kind
    std::vector<std::string> repeat_order_;   // their kinds, first seen first

    uint64_t frame_ = 0; // the frame in progress, 0 before the first
    StepName call_;
    std::string last_fault_; // the last fault the host met, for a failed start
    StressFigures figures_;
    std::chrono::steady_clock::time_point started_;

    // Guided runs.
    Coverage* coverage_ = nullptr;
    ValuePool pool_;
    Explorer explorer_;
    const FrameSequence* replaying_ = nullptr; // replay(): the frames, in turn
    size_t replay_at_ = 0;
    FrameInput input_;                         // the frame in progress
    std::set<uint32_t> switched_failures_;     // keys switched since the episode began
    std::vector<Finding> findings_;
    std::vector<CoveragePoint> curve_;
    std::function<void(const StressFigures&)> progress_;
    std::chrono::steady_clock::time_point last_progress_;
};

} // namespace bench::stress
