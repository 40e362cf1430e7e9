// The values a guided stress run draws variable values from, beside the
// hostile table: what the gauge itself suggests. From its code, the operands
// of the comparisons it made (coverage.h) and their neighbours (plus and
// minus one, the next double either way); from its records, the icons'
// picture numbers, the strings' widths as numbers of that many digits, the
// sliders' ends; from its rules file, the ends of every event value range;
// from the scenarios beside the module, the values they `set`. A value may
// also be drawn between two of them, inside a band the code tests.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/host/gauge_host.h"
#include "bench/stress/gauge_rules.h"
#include "bench/stress/hostile_values.h"
#include "framework/coverage.h"

namespace bench::stress {

class ValuePool {
public:
    // Adds `value` if it is new and the pool has room; false otherwise.
    bool add(double value);
    // `value`, plus and minus one, and the next doubles either side.
    void add_with_neighbours(double value);

    // The operands of `comparisons` made by a module whose image lies at
    // [image_base, image_base + image_size).
    void add_from_comparisons(const std::vector<GAUGE_COVERAGE_COMPARISON>& comparisons, uint32_t image_base,
                              uint32_t image_size);
    void add_from_records(const Module& module, const GAUGEHDR& gauge);
    void add_from_rules(const GaugeRules& rules);
    // Every `set VAR VALUE` of the *.scn files in `folder`.
    void add_from_scenarios(const std::string& folder);

    bool empty() const { return values_.empty(); }
    size_t size() const { return values_.size(); }
    // One of the values, or one between two of them.
    double pick(Chooser& choose) const;

private:
    std::vector<double> values_;
    std::unordered_set<uint64_t> seen_; // the values' bits
    // A direct-mapped cache of bits offered lately, in front of seen_: most
    // operands repeat.
    std::vector<uint64_t> recent_ = std::vector<uint64_t>(4096, ~uint64_t{0});
};

} // namespace bench::stress
