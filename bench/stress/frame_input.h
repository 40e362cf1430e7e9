// One frame of a guided stress run as data, so that a run can keep, mutate,
// replay and shrink it and write it as a scenario that `gaugebench run`
// replays the same way: before the frame, a kill-and-install, failures
// switched, the lighting, variables set; the frame (update, generate with
// phase 0, draw); then mouse actions, each one the scenario language has.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/language/scenario.h"
#include "framework/mouse.h"

namespace bench::stress {

// How often a stressed frame brings each kind of input, guided or not: about
// fifty kill-and-install cycles in twenty thousand frames, a failure switched
// in one frame of ten, each variable changed in seven of ten, and up to this
// many mouse actions.
constexpr double kill_install_chance = 1.0 / 400;
constexpr double failure_switch_chance = 0.1;
constexpr double variable_change_chance = 0.7;
constexpr uint32_t max_mouse_actions_per_frame = 3;

struct MouseInput {
    enum Kind : uint8_t { click, right_click, drag, hold, hover } kind = click;
    PIXPOINT at{};
    PIXPOINT to{};      // drag: where it ends
    uint32_t count = 1; // drag: steps (1 or more); hold: repeats
};

struct VariableInput {
    uint32_t id;
    double value;
};

struct FailureInput {
    uint32_t key;
    bool active;
};

struct FrameInput {
    bool reinstall = false;        // kill and install before the frame
    std::optional<bool> night;     // the lighting from this frame on, when given
    std::vector<FailureInput> failures;
    std::vector<VariableInput> variables;
    std::vector<MouseInput> mouse; // after the frame
};

using FrameSequence = std::vector<FrameInput>;

// The actions of a frame or of a sequence, counted as shrinking counts them.
size_t action_count(const FrameInput& frame);
size_t action_count(const FrameSequence& frames);

// The scenario lines of `frames`, one step a line, consecutive frames
// without actions merged into one `frames N`.
std::string scenario_lines(const FrameSequence& frames);

// `value` as a scenario holds it: what `set` reads back (every NaN the quiet
// one), so that a replay from the text and from memory agree.
double as_written(double value);

} // namespace bench::stress
