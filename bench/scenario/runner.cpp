#include "bench/scenario/runner.h"

#include <algorithm>
#include <memory>

#include "bench/host/debugger.h"
#include "bench/scenario/rules.h"
#include "bench/stress/call_checks.h"
#include "bench/stress/gauge_rules.h"
#include "bench/tool/text.h"
#include "bench/tool/values.h"

namespace gaugebench {

using namespace bench::tool;

namespace {

struct Outcome {
    bool passed;
    std::string detail;
};

std::string describe(const LoggedEvent& logged) {
    std::string text = hex(logged.event.event_id) + " value " + std::to_string(logged.event.value) + " from " +
                       logged.event.sender;
    if (logged.line > 0) text += " (line " + std::to_string(logged.line) + ")";
    return text;
}

std::string describe_all(const std::vector<const LoggedEvent*>& events) {
    if (events.empty()) return "no event was sent";
    constexpr size_t shown = 6;
    std::string text = std::to_string(events.size()) + (events.size() == 1 ? " event was sent: " : " events were sent: ");
    for (size_t i = 0; i < events.size() && i < shown; ++i) text += (i ? ", " : "") + describe(*events[i]);
    if (events.size() > shown) text += ", ...";
    return text;
}

bool event_matches(const LoggedEvent& logged, uint32_t id, std::optional<uint32_t> value) {
    return logged.event.event_id == id && (!value || logged.event.value == *value);
}

const char* element_type_name(uint32_t type) {
    switch (type) {
    case ELEMENT_TYPE_STATIC_IMAGE: return "a static image";
    case ELEMENT_TYPE_STRING: return "a string";
    case ELEMENT_TYPE_SLIDER: return "a slider";
    case ELEMENT_TYPE_ICON: return "an icon";
    default: return "an element of unknown type";
    }
}

std::string point_text(int32_t x, int32_t y) {
    std::string text = "(";
    text += std::to_string(x);
    text += ", ";
    text += std::to_string(y);
    text += ")";
    return text;
}

std::string size_text(const Image& image) { return std::to_string(image.width) + " x " + std::to_string(image.height); }

} // namespace

std::string unknown_gauge_sentence(const bench::Panel& panel, const std::string& name) {
    std::string names;
    for (size_t i = 0; i < panel.gauge_count(); ++i) names += (i ? ", \"" : "\"") + panel.placed(i).name + "\"";
    if (name.empty()) return "the panel holds " + std::to_string(panel.gauge_count()) + " gauges (" + names +
                             "): name the gauge, as in `expect text GAUGE ELEMENT TEXT`";
    return "the panel holds no gauge \"" + name + "\"; its gauges: " + names;
}

namespace {

// The gauge an element expectation names: the panel's only one when it names none.
std::optional<size_t> named_gauge_index(const bench::Panel& panel, const std::string& name) {
    if (name.empty()) return panel.gauge_count() == 1 ? std::optional<size_t>(0) : std::nullopt;
    return panel.find(name);
}

std::string gauge_label(const bench::Panel& panel, size_t index) {
    return panel.gauge_count() == 1 ? "the gauge" : "gauge \"" + panel.placed(index).name + "\"";
}

// Why element `element` is none of the `count` elements of the gauge `which`.
std::string no_such_element(const std::string& which, int32_t element, size_t count) {
    const std::string has = count == 0 ? which + " has no elements"
                                       : which + " has " + std::to_string(count) + " elements, numbered 0 to " +
                                             std::to_string(count - 1);
    return "there is no element " + std::to_string(element) + ": " + has + " (see run --list-elements)";
}

} // namespace

std::vector<ParseError> check_element_lines(const Scenario& scenario, const bench::Panel& panel) {
    std::vector<ParseError> errors;
    for (const ScenarioLine& line : scenario.lines) {
        const auto* text = std::get_if<ExpectText>(&line.command);
        if (text == nullptr) continue;
        const std::optional<size_t> index = named_gauge_index(panel, text->gauge);
        if (!index) {
            errors.push_back({line.line, unknown_gauge_sentence(panel, text->gauge)});
            continue;
        }
        const size_t count = panel.session(*index).elements().size();
        if (text->element < 0 || static_cast<size_t>(text->element) >= count) {
            errors.push_back({line.line, no_such_element(gauge_label(panel, *index), text->element, count)});
        }
    }
    return errors;
}

std::string difference_picture_name(const std::string& name) { return name + ".diff.png"; }

int RunResult::failed_count() const {
    return static_cast<int>(std::count_if(expectations.begin(), expectations.end(),
                                          [](const ExpectationResult& e) { return !e.passed; }));
}

// The state of one run: the lines' effects on each other.
struct ScenarioRunner::Context {
    ScenarioRunner& runner;
    RunResult result;
    std::vector<EventRule> rules;
    size_t window_start = 0;      // first event the current expectations look at
    bool in_expectations = false; // the previous line was an expectation
    int line = 0;
    std::optional<bench::HoverInfo> hover;

    // After a `checks` line: stress's checks of each gauge, after every step.
    std::vector<std::unique_ptr<bench::stress::CallChecks>> checks;
    std::string line_text;

    bench::Host& host() { return runner.host_; }
    bench::Panel& panel() { return runner.panel_; }

    static bench::stress::GaugeRules rules_of(const bench::PlacedGauge& placed, const std::string& asked) {
        const std::optional<std::string> file = bench::stress::rules_file_for(placed.module->path(), asked);
        if (!file) return {};
        bench::stress::RulesParse parsed =
            bench::stress::parse_rules(bench::tool::read_text_file(*file, "rules file"), *file);
        if (!parsed.errors.empty()) throw bench::Error(parsed.errors.front());
        return parsed.rules;
    }

    // A violation is a failed entry of the line whose step showed it.
    void violation(const std::string& what) {
        result.expectations.push_back({line, line_text, false, "violation: " + bench::tool::with_full_stop(what)});
    }

    void check_calls(const Command& command) {
        if (checks.empty() || is_expectation(command)) return;
        const char* call = std::holds_alternative<Kill>(command)      ? "kill"
                           : std::holds_alternative<Install>(command) ? "install"
                                                                      : "step";
        for (auto& gauge_checks : checks) gauge_checks->after_call(call);
    }

    std::optional<Outcome> operator()(const CheckCalls& asked) {
        for (size_t i = 0; checks.empty() && i < panel().gauge_count(); ++i) {
            const bench::PlacedGauge& placed = panel().placed(i);
            checks.push_back(std::make_unique<bench::stress::CallChecks>(
                host(), *placed.module, *placed.gauge, panel().session(i), rules_of(placed, asked.rules_file),
                [this](const std::string& what, const std::string&) { violation(what); }));
        }
        // The gauge is installed: take its buffers and host fields as they are.
        for (auto& gauge_checks : checks) gauge_checks->after_call("install");
        return std::nullopt;
    }

    void on_event(const bench::SentEvent& event) {
        result.events.push_back({line, event});
        for (const EventRule& rule : rules) {
            if (rule.event_id == event.event_id) {
                host().set_var(rule.var, rule_result(rule, host().var(rule.var), event.value));
            }
        }
    }

    std::vector<const LoggedEvent*> window() const {
        std::vector<const LoggedEvent*> events;
        for (size_t i = window_start; i < result.events.size(); ++i) events.push_back(&result.events[i]);
        return events;
    }

    const TakenSnapshot* snapshot(const std::string& name) const {
        for (const TakenSnapshot& taken : result.snapshots) {
            if (taken.name == name) return &taken;
        }
        return nullptr;
    }

    // Steps

    std::optional<Outcome> operator()(const SetVar& set) {
        host().set_var(set.var, set.value);
        return std::nullopt;
    }
    std::optional<Outcome> operator()(const RunFrames& frames) {
        for (int32_t i = 0; i < frames.count; ++i) {
            panel().frame();
            if (runner.after_frame_) runner.after_frame_();
            // String callbacks write only during update: a text past its
            // buffer is the gauge's fault, met at this frame.
            if (auto overruns = panel().text_overruns(); !overruns.empty()) throw bench::Error(overruns.front());
        }
        return std::nullopt;
    }
    std::optional<Outcome> operator()(const Click& click) {
        panel().click(click.x, click.y, click.button == Button::left ? bench::MouseButton::left : bench::MouseButton::right);
        return std::nullopt;
    }
    std::optional<Outcome> operator()(const Drag& drag) {
        panel().press(drag.x1, drag.y1);
        for (int32_t step = 1; step <= drag.steps; ++step) {
            int64_t x = drag.x1 + static_cast<int64_t>(drag.x2 - drag.x1) * step / drag.steps;
            int64_t y = drag.y1 + static_cast<int64_t>(drag.y2 - drag.y1) * step / drag.steps;
            panel().drag_to(static_cast<int>(x), static_cast<int>(y));
        }
        panel().release();
        return std::nullopt;
    }
    std::optional<Outcome> operator()(const Hold& hold) {
        panel().press(hold.x, hold.y);
        for (int32_t i = 0; i < hold.repeats; ++i) panel().repeat();
        panel().release();
        return std::nullopt;
    }
    std::optional<Outcome> operator()(const Hover& hover_at) {
        hover = panel().hover(hover_at.x, hover_at.y);
        return std::nullopt;
    }
    std::optional<Outcome> operator()(const SetLighting& lighting) {
        host().set_lighting({lighting.night, lighting.dimming});
        return std::nullopt;
    }
    std::optional<Outcome> operator()(const SetFailure& failure) {
        host().set_failure(failure.key, failure.active);
        return std::nullopt;
    }
    std::optional<Outcome> operator()(const Kill&) {
        panel().kill();
        return std::nullopt;
    }
    std::optional<Outcome> operator()(const Install&) {
        panel().start();
        return std::nullopt;
    }
    std::optional<Outcome> operator()(const TakeSnapshot& take) {
        result.snapshots.push_back({take.name, line, host().frame_count(), panel().frame_buffer()});
        return std::nullopt;
    }
    std::optional<Outcome> operator()(const AddRule& add) {
        rules.push_back(add.rule);
        return std::nullopt;
    }

    // Expectations

    std::optional<Outcome> operator()(const ExpectEvent& expect) {
        auto events = window();
        for (const LoggedEvent* logged : events) {
            if (event_matches(*logged, expect.event_id, expect.value)) return Outcome{true, "sent " + describe(*logged)};
        }
        return Outcome{false, describe_all(events)};
    }
    std::optional<Outcome> operator()(const ExpectNoEvent& expect) {
        std::vector<const LoggedEvent*> sent;
        for (const LoggedEvent* logged : window()) {
            if (!expect.event_id || logged->event.event_id == *expect.event_id) sent.push_back(logged);
        }
        if (!sent.empty()) return Outcome{false, describe_all(sent)};
        return Outcome{true, expect.event_id ? hex(*expect.event_id) + " was not sent" : "no event was sent"};
    }
    std::optional<Outcome> operator()(const ExpectVar& expect) {
        double value = host().var(expect.var);
        return Outcome{same_value(value, expect.value),
                       "variable " + std::to_string(expect.var) + " is " + format_value(value)};
    }
    std::optional<Outcome> operator()(const ExpectText& expect) {
        std::string which;
        const bench::GaugeSession* session = named_gauge(expect.gauge, which);
        if (session == nullptr) return Outcome{false, which};
        std::vector<ELEMENT_HEADER*> elements = session->elements();
        if (expect.element >= static_cast<int32_t>(elements.size())) {
            return Outcome{false, no_such_element(which, expect.element, elements.size())};
        }
        const ELEMENT_HEADER* element = elements[expect.element];
        if (element->element_type != ELEMENT_TYPE_STRING) {
            const std::string of = panel().gauge_count() == 1 ? "" : " of " + which;
            return Outcome{false, "element " + std::to_string(expect.element) + of + " is " +
                                      element_type_name(element->element_type) + ", not a string"};
        }
        std::string text = session->text(element);
        return Outcome{text == expect.text, "element " + std::to_string(expect.element) + " shows \"" + text + "\""};
    }
    std::optional<Outcome> operator()(const ExpectPixel& expect) {
        const Image& frame = panel().frame_buffer();
        if (expect.x < 0 || expect.y < 0 || expect.x >= frame.width || expect.y >= frame.height) {
            return Outcome{false, point_text(expect.x, expect.y) + " lies outside the " + size_text(frame) + " frame"};
        }
        uint32_t rgb = frame.at(expect.x, expect.y) & 0xFFFFFF;
        return Outcome{rgb == expect.rgb, "pixel " + point_text(expect.x, expect.y) + " is " + format_colour(rgb)};
    }
    std::optional<Outcome> operator()(const ExpectSnapshot& expect) {
        const TakenSnapshot* taken = snapshot(expect.name);
        ReferenceImages& references = runner.references_;
        std::string where = references.location(expect.name);
        try {
            std::optional<Image> reference = references.find(expect.name);
            if (reference) return compare(expect, *taken, *reference, where);
            if (references.record(expect.name, taken->image)) {
                result.recorded_references.push_back(where);
                return Outcome{true, "recorded the snapshot as the new reference " + where};
            }
        } catch (const bench::Error& unusable) {
            return Outcome{false, unusable.what()};
        }
        return Outcome{false, "there is no reference " + where + "; run with --record-references to record it"};
    }
    std::optional<Outcome> operator()(const ExpectCursor& expect) {
        return Outcome{hover->cursor == expect.cursor, "the cursor is " + cursor_name(hover->cursor) +
                                                           (hover->over_child ? "" : " (not over a mouse area)")};
    }
    std::optional<Outcome> operator()(const ExpectSoundLoaded& expect) {
        const std::optional<uint32_t> loaded = runner.sounds_loaded_ ? runner.sounds_loaded_() : std::nullopt;
        if (!loaded) return Outcome{false, "the module uses no sound library (Audrel.dll), so it loads no sound"};
        return Outcome{*loaded == static_cast<uint32_t>(expect.count),
                       counted(*loaded, "sound is", "sounds are") + " loaded"};
    }
    std::optional<Outcome> operator()(const ExpectHelp& expect) {
        return Outcome{hover->help_id == expect.help_id, "the help id is " + hex(hover->help_id)};
    }

    Outcome compare(const ExpectSnapshot& expect, const TakenSnapshot& taken, const Image& reference,
                    const std::string& where) {
        ImageComparison comparison = compare_images(taken.image, reference, expect.tolerance);
        if (!comparison.same_size) {
            return {false, "the snapshot is " + size_text(taken.image) + " but the reference " + where + " is " +
                               size_text(reference)};
        }
        std::string tolerance = "tolerance " + std::to_string(expect.tolerance) + ", largest channel difference " +
                                std::to_string(comparison.max_difference);
        if (comparison.matches()) return {true, "matches " + where + " (" + tolerance + ")"};
        // One difference picture per snapshot: a later expectation's replaces an earlier one's.
        std::erase_if(result.differences, [&](const SnapshotDifference& d) { return d.name == expect.name; });
        result.differences.push_back({expect.name, comparison.difference});
        return {false, std::to_string(comparison.differing_pixels) + " of " + std::to_string(taken.image.pixels.size()) +
                           " pixels differ from " + where + " (" + tolerance + "); differing pixels are red in " +
                           difference_picture_name(expect.name)};
    }

    // The gauge an element expectation names (the panel's only gauge when it
    // names none); null with `which` saying why. `which` names the gauge.
    const bench::GaugeSession* named_gauge(const std::string& name, std::string& which) {
        const std::optional<size_t> index = named_gauge_index(panel(), name);
        if (!index) {
            which = unknown_gauge_sentence(panel(), name);
            return nullptr;
        }
        which = gauge_label(panel(), *index);
        return &panel().session(*index);
    }

    // Runs `step`; a fault of the gauge becomes the run's failed last entry.
    template <class Step>
    bool guarded(const std::string& text, Step step) {
        try {
            step();
            return true;
        } catch (const bench::Error& error) {
            ExpectationResult fault{line, text, false, std::string("the host stopped the run: ") + error.what()};
            result.expectations.push_back(fault);
            result.fault = fault;
            return false;
        }
    }

    void run_line(const ScenarioLine& scenario_line) {
        line = scenario_line.line;
        bool expectation = is_expectation(scenario_line.command);
        if (!expectation && in_expectations) window_start = result.events.size();
        in_expectations = expectation;
        line_text = scenario_line.text;
        std::optional<Outcome> outcome = std::visit(*this, scenario_line.command);
        if (outcome) result.expectations.push_back({line, scenario_line.text, outcome->passed, outcome->detail});
        check_calls(scenario_line.command);
    }
};

ScenarioRunner::ScenarioRunner(bench::Host& host, bench::Panel& panel, ReferenceImages& references,
                               std::function<void()> after_frame,
                               std::function<std::optional<uint32_t>()> sounds_loaded)
    : host_(host), panel_(panel), references_(references), after_frame_(std::move(after_frame)),
      sounds_loaded_(std::move(sounds_loaded)) {}

RunResult ScenarioRunner::run(const Scenario& scenario) {
    Context context{*this, {}, {}, 0, false, 0, std::nullopt};
    running_ = &context.result;
    host_.on_event([&context](const bench::SentEvent& event) { context.on_event(event); });
    bool started = context.guarded("start", [&] { panel_.start(); });
    for (size_t i = 0; started && i < scenario.lines.size(); ++i) {
        const ScenarioLine& line = scenario.lines[i];
        current_line_ = line.line;
        bench::set_debug_position("scenario line " + std::to_string(line.line) + " `" + line.text + "`, after frame " +
                                  std::to_string(host_.frame_count()));
        if (!context.guarded(line.text, [&] { context.run_line(line); })) break;
    }
    current_line_ = 0;
    context.line = 0;
    if (panel_.installed() && context.result.fault) {
        // The run stopped at the gauge's fault: what the kill meets is its
        // consequence, so it releases the gauge without a second report.
        try {
            panel_.kill();
        } catch (const bench::Error&) {
        }
    } else if (panel_.installed()) {
        context.guarded("kill at the end of the run", [&] { panel_.kill(); });
    }
    host_.on_event({});
    context.result.frames = host_.frame_count();
    running_ = nullptr;
    return std::move(context.result);
}

RunResult ScenarioRunner::result_so_far() const {
    RunResult so_far = running_ != nullptr ? *running_ : RunResult{};
    so_far.frames = host_.frame_count();
    return so_far;
}

} // namespace gaugebench
