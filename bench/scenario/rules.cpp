#include "bench/scenario/rules.h"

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

} // namespace gaugebench
