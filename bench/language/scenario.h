// The scenario language: a gauge author's repeatable session with a gauge,
// one command per line (documented in bench/SCENARIOS.md). Parsing is pure:
// it reads text and gives either the whole scenario or every bad line, so a
// bad line is rejected before anything runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bench/tool/line_words.h" // LineError, which the writer throws

namespace gaugebench {

// ---------------------------------------------------------------------------
// Event rules: how the bench answers an event the way a simulator would.
// Every rule and command compares member by member (the writer's round trip).

struct RuleSet {                           // set VAR VALUE
    double value;
    bool operator==(const RuleSet&) const = default;
};
struct RuleToggle {                        // toggle VAR: 0 becomes 1, anything else 0
    bool operator==(const RuleToggle&) const = default;
};
struct RuleStep {                          // step VAR DELTA [MIN MAX]
    double delta;
    std::optional<double> min;
    std::optional<double> max;
    bool operator==(const RuleStep&) const = default;
};
struct RuleValue {                         // value VAR: the event's value
    bool operator==(const RuleValue&) const = default;
};

struct EventRule {
    uint32_t event_id;
    uint32_t var;
    std::variant<RuleSet, RuleToggle, RuleStep, RuleValue> effect;
    bool operator==(const EventRule&) const = default;
};

// ---------------------------------------------------------------------------
// Commands. Steps change the gauge or the host; expectations check them.

enum class Button { left, right };

struct SetVar { uint32_t var; double value; bool operator==(const SetVar&) const = default; };
struct RunFrames { int32_t count; bool operator==(const RunFrames&) const = default; };
struct Click { int32_t x, y; Button button; bool operator==(const Click&) const = default; };
struct Drag { int32_t x1, y1, x2, y2, steps; bool operator==(const Drag&) const = default; };
struct Hold { int32_t x, y, repeats; bool operator==(const Hold&) const = default; };
struct Hover { int32_t x, y; bool operator==(const Hover&) const = default; };
struct SetFailure { uint32_t key; bool active; bool operator==(const SetFailure&) const = default; };
struct SetLighting { bool night; double dimming; bool operator==(const SetLighting&) const = default; }; // dimming 0 to 1, night only
struct Kill { bool operator==(const Kill&) const = default; };
struct Install { bool operator==(const Install&) const = default; };
struct TakeSnapshot { std::string name; bool operator==(const TakeSnapshot&) const = default; };
struct AddRule { EventRule rule; bool operator==(const AddRule&) const = default; };
// checks [RULES]: from here on, stress's checks after every step, by the
// rules file given, else NAME.rules beside the module when there is one.
struct CheckCalls { std::string rules_file; bool operator==(const CheckCalls&) const = default; };

struct ExpectEvent { uint32_t event_id; std::optional<uint32_t> value; bool operator==(const ExpectEvent&) const = default; };
struct ExpectNoEvent { std::optional<uint32_t> event_id; bool operator==(const ExpectNoEvent&) const = default; };
struct ExpectVar { uint32_t var; double value; bool operator==(const ExpectVar&) const = default; };
struct ExpectText { std::string gauge; int32_t element; std::string text; bool operator==(const ExpectText&) const = default; }; // gauge empty: the only one
struct ExpectPixel { int32_t x, y; uint32_t rgb; bool operator==(const ExpectPixel&) const = default; };
struct ExpectSnapshot { std::string name; int32_t tolerance; bool operator==(const ExpectSnapshot&) const = default; };
struct ExpectCursor { int32_t cursor; bool operator==(const ExpectCursor&) const = default; };
struct ExpectHelp { uint32_t help_id; bool operator==(const ExpectHelp&) const = default; };
struct ExpectSoundLoaded { int32_t count; bool operator==(const ExpectSoundLoaded&) const = default; }; // sounds the sound library holds for the gauge now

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

// The line that says `command`, written by the same table of command forms
// that reads it: parse_scenario reads it back as `command` (a step's
// defaults come back as themselves). Throws bench::tool::LineError, with the
// reader's sentence, for a command no line can say: a value out of its
// range, a text with a line break, or a double quote in a text that needs
// quotes.
std::string written_line(const Command& command);

// `text` as a comment line: "# text", a line break in it written as a blank.
std::string comment_line(std::string_view text);

// A cursor as `expect cursor` names it: none, uparrow, downarrow, hand, or its number.
std::string cursor_name(int32_t cursor);

// Limits a scenario line may ask for.
constexpr int32_t max_frames_per_line = 100000;
// The farthest a mouse action's point may lie from the gauge's origin, either
// way on either axis (stress tries points up to it).
constexpr int32_t max_coordinate = 100000;
constexpr int32_t max_steps = 10000;
constexpr int32_t default_drag_steps = 10;

} // namespace gaugebench
