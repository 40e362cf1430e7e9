// The scenario language: a gauge author's repeatable session with a gauge,
// one command per line (documented in bench/SCENARIOS.md). Parsing is pure:
// it reads text and gives either the whole scenario or every bad line, so a
// bad line is rejected before anything runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bench/stress/frame_input.h"

namespace gaugebench {

// ---------------------------------------------------------------------------
// Event rules: how the bench answers an event the way a simulator would.

struct RuleSet { double value; };          // set VAR VALUE
struct RuleToggle {};                      // toggle VAR: 0 becomes 1, anything else 0
struct RuleStep {                          // step VAR DELTA [MIN MAX]
    double delta;
    std::optional<double> min;
    std::optional<double> max;
};
struct RuleValue {};                       // value VAR: the event's value

struct EventRule {
    uint32_t event_id;
    uint32_t var;
    std::variant<RuleSet, RuleToggle, RuleStep, RuleValue> effect;
};

// ---------------------------------------------------------------------------
// Commands. Steps change the gauge or the host; expectations check them.

enum class Button { left, right };

struct SetVar { uint32_t var; double value; };
struct RunFrames { int32_t count; };
struct Click { int32_t x, y; Button button; };
struct Drag { int32_t x1, y1, x2, y2, steps; };
struct Hold { int32_t x, y, repeats; };
struct Hover { int32_t x, y; };
struct SetFailure { uint32_t key; bool active; };
struct SetLighting { bool night; double dimming; }; // dimming 0 to 1, night only
struct Kill {};
struct Install {};
struct TakeSnapshot { std::string name; };
struct AddRule { EventRule rule; };
// checks [RULES]: from here on, stress's checks after every step, by the
// rules file given, else NAME.rules beside the module when there is one.
struct CheckCalls { std::string rules_file; };

struct ExpectEvent { uint32_t event_id; std::optional<uint32_t> value; };
struct ExpectNoEvent { std::optional<uint32_t> event_id; };
struct ExpectVar { uint32_t var; double value; };
struct ExpectText { std::string gauge; int32_t element; std::string text; }; // gauge empty: the only one
struct ExpectPixel { int32_t x, y; uint32_t rgb; };
struct ExpectSnapshot { std::string name; int32_t tolerance; };
struct ExpectCursor { int32_t cursor; };
struct ExpectHelp { uint32_t help_id; };
struct ExpectSoundLoaded { int32_t count; }; // sounds the sound library holds for the gauge now

using Command = std::variant<SetVar, RunFrames, Click, Drag, Hold, Hover, SetFailure, SetLighting, Kill, Install,
                             TakeSnapshot, AddRule, CheckCalls, ExpectEvent, ExpectNoEvent, ExpectVar, ExpectText,
                             ExpectPixel, ExpectSnapshot, ExpectCursor, ExpectHelp, ExpectSoundLoaded>;

bool is_expectation(const Command& command);

struct ScenarioLine {
    int line;          // 1-based line number in the file
    std::string text;  // the line as written, without comment and outer blanks
    Command command;
};

struct Scenario {
    std::vector<ScenarioLine> lines;
    // Snapshot names in the order they are taken.
    std::vector<std::string> snapshot_names() const;
};

struct ParseError {
    int line;
    std::string message; // what was expected, one sentence without the location
};

struct ParseResult {
    Scenario scenario;
    std::vector<ParseError> errors; // empty when the scenario may run
};

ParseResult parse_scenario(const std::string& text);

// A cursor as `expect cursor` names it: none, uparrow, downarrow, hand, or its number.
std::string cursor_name(int32_t cursor);

// Limits a scenario line may ask for.
constexpr int32_t max_frames_per_line = 100000;
constexpr int32_t max_coordinate = bench::stress::farthest_coordinate;
constexpr int32_t max_steps = 10000;
constexpr int32_t default_drag_steps = 10;

} // namespace gaugebench
