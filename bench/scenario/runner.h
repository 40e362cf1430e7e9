// Runs a parsed scenario against one gauge in the substitute host: performs
// its steps in order, answers events by the scenario's rules, and checks its
// expectations. Writes no files: what a run produced comes back in RunResult.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/scenario/image.h"
#include "bench/language/scenario.h"
#include "bench/host/gauge_host.h"
#include "bench/host/panel_host.h"

namespace gaugebench {

struct ExpectationResult {
    int line;
    std::string text;   // the scenario line
    bool passed;
    std::string detail; // what was found, in one sentence
};

struct LoggedEvent {
    int line; // the scenario line whose step sent it; 0 for the run's own start and end
    bench::SentEvent event;
};

struct TakenSnapshot {
    std::string name;
    int line;
    uint64_t frame; // frames completed when it was taken
    Image image;    // the frame buffer, 1:1
};

// Why an element expectation's gauge name fits no gauge of the panel: an
// unknown name, or no name on a panel of several gauges.
std::string unknown_gauge_sentence(const bench::Panel& panel, const std::string& name);
// Every `expect text` whose gauge the panel does not hold, or whose element
// that gauge does not have, as bad lines: a scenario is checked against its
// panel before it runs.
std::vector<ParseError> check_element_lines(const Scenario& scenario, const bench::Panel& panel);

// The file name of the difference picture of snapshot `name`.
std::string difference_picture_name(const std::string& name);

struct SnapshotDifference {
    std::string name;
    Image difference;
};

struct RunResult {
    std::vector<ExpectationResult> expectations;
    std::vector<LoggedEvent> events;
    std::vector<TakenSnapshot> snapshots;
    std::vector<SnapshotDifference> differences; // one per mismatching `expect snapshot`
    std::vector<std::string> recorded_references;
    uint64_t frames = 0;
    // Set when the host stopped the run at a fault of the gauge (a service
    // met a bad record, ...): the line, or 0 for the run's own start and end,
    // is also a failed entry of `expectations`.
    std::optional<ExpectationResult> fault;

    int failed_count() const;
    bool passed() const { return failed_count() == 0; }
};

// Where `expect snapshot` finds its reference pictures.
class ReferenceImages {
public:
    virtual ~ReferenceImages() = default;
    // The reference called `name`; empty when there is none. Throws
    // bench::Error when it cannot be read.
    virtual std::optional<Image> find(const std::string& name) = 0;
    // Stores a missing reference when the run records them; false when it
    // does not. Throws bench::Error when it cannot be stored.
    virtual bool record(const std::string& name, const Image& image) = 0;
    // Where `name` is or would be stored, for messages.
    virtual std::string location(const std::string& name) const = 0;
};

class ScenarioRunner {
public:
    // `after_frame` is called after every frame the run draws (the sound
    // library's mix clock follows the frames); `sounds_loaded` says how many
    // sounds the sound library holds now, empty when the module uses none.
    ScenarioRunner(bench::Host& host, bench::Panel& panel, ReferenceImages& references,
                   std::function<void()> after_frame = {},
                   std::function<std::optional<uint32_t>()> sounds_loaded = {});

    // Starts the gauge (query, install, initialize), runs every line, and
    // kills the gauge at the end if it is installed. A fault of the gauge
    // stops the run at its line.
    RunResult run(const Scenario& scenario);

    // The scenario line being run, 0 at the run's own start and end; read by
    // the crash report, which runs on the thread that is running the line.
    int current_line() const { return current_line_; }
    // What the run has found until now; read by the crash report.
    RunResult result_so_far() const;

private:
    struct Context;
    bench::Host& host_;
    bench::Panel& panel_;
    ReferenceImages& references_;
    std::function<void()> after_frame_;
    std::function<std::optional<uint32_t>()> sounds_loaded_;
    int current_line_ = 0;
    const RunResult* running_ = nullptr; // the result of the run in progress
};

} // namespace gaugebench
