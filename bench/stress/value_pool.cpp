#include "bench/stress/value_pool.h"

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench/records/walk.h"
#include "bench/tool/values.h"

namespace bench::stress {
namespace {

// Enough for every constant a gauge compares with, and their neighbours.
constexpr size_t pool_capacity = 8192;

double signed_operand(uint64_t bits, uint32_t size) {
    switch (size) {
    case 1: return static_cast<int8_t>(bits);
    case 2: return static_cast<int16_t>(bits);
    case 4: return static_cast<int32_t>(bits);
    default: return static_cast<double>(static_cast<int64_t>(bits));
    }
}

void add_operand(ValuePool& pool, uint64_t bits, uint32_t kind) {
    const uint32_t size = kind & GAUGE_COVERAGE_SIZE_MASK;
    if ((kind & GAUGE_COVERAGE_FLOAT) != 0) {
        pool.add_with_neighbours(size == 4 ? double{std::bit_cast<float>(static_cast<uint32_t>(bits))}
                                           : std::bit_cast<double>(bits));
        return;
    }
    pool.add_with_neighbours(signed_operand(bits, size));
    if (size < 8) pool.add_with_neighbours(static_cast<double>(bits)); // the same bits, unsigned
}

} // namespace

bool ValuePool::add(double value) {
    const auto bits = std::bit_cast<uint64_t>(value);
    uint64_t& recent = recent_[(bits ^ bits >> 29 ^ bits >> 43) & (recent_.size() - 1)];
    if (recent == bits) return false;
    recent = bits;
    if (values_.size() >= pool_capacity || !seen_.insert(bits).second) return false;
    values_.push_back(value);
    return true;
}

void ValuePool::add_with_neighbours(double value) {
    if (!add(value) || !std::isfinite(value)) return;
    add(value - 1.0);
    add(value + 1.0);
    add(std::nextafter(value, -INFINITY));
    add(std::nextafter(value, INFINITY));
}

// Of whole-number comparisons only the constants are taken: two variables
// compared may be pointers, whose values change from run to run (the heap,
// the stack, a relocated module) and would make a run unrepeatable; so may a
// constant inside the module's image. Doubles are never addresses.
void ValuePool::add_from_comparisons(const std::vector<GAUGE_COVERAGE_COMPARISON>& comparisons, uint32_t image_base,
                                     uint32_t image_size) {
    for (const GAUGE_COVERAGE_COMPARISON& c : comparisons) {
        if ((c.kind & GAUGE_COVERAGE_FLOAT) != 0) {
            add_operand(*this, c.first, c.kind);
            add_operand(*this, c.second, c.kind);
        } else if ((c.kind & GAUGE_COVERAGE_CONSTANT) != 0 && c.first - image_base >= image_size) {
            add_operand(*this, c.first, c.kind);
        }
    }
}

void ValuePool::add_from_records(const Module& module, const GAUGEHDR& gauge) {
    const records::Gauge walked = records::walk_gauge(module.memory(), records::address_of(&gauge));
    for (size_t i = 0; i < walked.root_tree_size(); ++i) {
        const auto& element =
            *reinterpret_cast<const ELEMENT_HEADER*>(static_cast<uintptr_t>(walked.elements[i].address));
        switch (element.element_type) {
        case ELEMENT_TYPE_ICON: {
            const auto& icon = reinterpret_cast<const ELEMENT_ICON&>(element);
            for (uint32_t n = 0; n <= icon.icon_count && n < 64; ++n) add(n);
            add(-1.0);
            break;
        }
        case ELEMENT_TYPE_SLIDER: {
            const auto& slider = reinterpret_cast<const ELEMENT_SLIDER&>(element);
            for (double scale : {slider.scale_x, slider.scale_y}) {
                if (scale != 0.0 && std::isfinite(scale)) {
                    for (double pixels : {1.0, 64.0, 256.0, 1024.0}) add_with_neighbours(pixels / scale);
                }
            }
            break;
        }
        case ELEMENT_TYPE_STRING: {
            // A number of exactly as many digits as the text holds, and one more.
            const auto& string = reinterpret_cast<const ELEMENT_STRING&>(element);
            double power = 1.0;
            for (uint32_t digits = 1; digits <= string.char_count + 1 && digits < 20; ++digits) power *= 10.0;
            add_with_neighbours(power);
            add_with_neighbours(power / 10.0);
            add_with_neighbours(-power / 10.0);
            break;
        }
        default: break;
        }
    }
}

void ValuePool::add_from_rules(const GaugeRules& rules) {
    for (const AllowedEvent& e : rules.code_events) {
        add_with_neighbours(e.min_value);
        add_with_neighbours(e.max_value);
    }
}

void ValuePool::add_from_scenarios(const std::string& folder) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        if (entry.path().extension() != ".scn") continue;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string command, var, value;
            if (!(words >> command >> var >> value) || command != "set") continue;
            if (auto v = tool::parse_value(value)) add(*v);
        }
    }
}

double ValuePool::pick(Chooser& choose) const {
    const auto n = static_cast<uint32_t>(values_.size());
    const double a = values_[choose.below(n)];
    if (!choose.chance(0.25)) return a;
    const double b = values_[choose.below(n)];
    if (!std::isfinite(a) || !std::isfinite(b)) return a;
    // Inside the band the two values bound: whole numbers most often, as
    // gauges' variables mostly carry them.
    const double t = static_cast<double>(choose.below(1u << 20)) / (1u << 20);
    const double between = a + (b - a) * t;
    return choose.chance(0.5) ? std::round(between) : between;
}

} // namespace bench::stress
