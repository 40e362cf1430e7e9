#include "bench/scenario/rules.h"

#include <algorithm>

namespace gaugebench {

namespace {

double stepped(const RuleStep& step, double current) {
    double result = current + step.delta;
    if (step.min && !(result >= *step.min)) result = *step.min;
    if (step.max && result > *step.max) result = *step.max;
    return result;
}

} // namespace

double rule_result(const EventRule& rule, double current, uint32_t event_value) {
    struct Effect {
        double current;
        uint32_t event_value;
        double operator()(const RuleSet& set) const { return set.value; }
        double operator()(const RuleToggle&) const { return current == 0.0 ? 1.0 : 0.0; }
        double operator()(const RuleStep& step) const { return stepped(step, current); }
        double operator()(const RuleValue&) const { return static_cast<double>(event_value); }
    };
    return std::visit(Effect{current, event_value}, rule.effect);
}

EventRules parse_event_rules(const std::string& text) {
    ParseResult parsed = parse_scenario(text);
    EventRules result{{}, std::move(parsed.errors)};
    for (const ScenarioLine& line : parsed.scenario.lines) {
        if (const auto* add = std::get_if<AddRule>(&line.command)) {
            result.rules.push_back(add->rule);
        } else {
            result.errors.push_back({line.line, "event rules hold only `rule` lines, not `" + line.text + "`"});
        }
    }
    std::stable_sort(result.errors.begin(), result.errors.end(),
                     [](const ParseError& a, const ParseError& b) { return a.line < b.line; });
    return result;
}

} // namespace gaugebench
