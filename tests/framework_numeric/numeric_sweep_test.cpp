// framework/numeric against the reference formatter, and against an oracle
// written apart from both (exact_decimal.h), on a seeded sweep of ten
// million doubles: the edges where rounding, cutting and the conversions turn
// (halves and their neighbours, powers of two and ten, the 32- and 64-bit
// limits, zeros, subnormals, NaNs and infinities) and random values in and
// beyond the displays' ranges. Every text, every uncut length and every
// truncation must be the same; then the same under every floating-point mode
// a host may set.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "framework/numeric.h"
#include "tests/framework_numeric/exact_decimal.h"
#include "tests/framework_numeric/reference_formatter.h"

namespace {

constexpr uint64_t sweep_seed = 20240611;
constexpr size_t sweep_size = 10'000'000;

double from_bits(uint64_t bits) { return std::bit_cast<double>(bits); }
uint64_t bits_of(double value) { return std::bit_cast<uint64_t>(value); }

// `value` and its `ulps` neighbours on each side, by the bits (so the
// neighbours of 0 are the subnormals and of the largest double infinity).
void add_neighbourhood(std::vector<double>& out, double value, int ulps) {
    const uint64_t bits = bits_of(value);
    for (int d = -ulps; d <= ulps; ++d) out.push_back(from_bits(bits + static_cast<uint64_t>(static_cast<int64_t>(d))));
}

void add_both_signs(std::vector<double>& out, double value, int ulps) {
    add_neighbourhood(out, value, ulps);
    add_neighbourhood(out, -value, ulps);
}

// The halves and whole numbers go up to `last_whole`.
std::vector<double> edge_values(int last_whole) {
    std::vector<double> out;
    // Halves and whole numbers through the displays' ranges and past them.
    for (int k = 0; k <= last_whole; ++k) {
        add_both_signs(out, k + 0.5, 1);
        add_both_signs(out, k, 1);
    }
    // Mach-like hundredths and their rounding steps.
    for (int k = 0; k <= 400; ++k) {
        add_both_signs(out, k / 100.0, 2);
        add_both_signs(out, k / 100.0 + 0.005, 2);
    }
    // Every power of two and ten a double holds, with neighbours; around the
    // powers of two, the halves next to them as well.
    for (int e = -1074; e <= 1023; ++e) {
        const double power = std::ldexp(1.0, e);
        add_both_signs(out, power, 3);
        if (e >= 1 && e <= 60) {
            add_both_signs(out, power - 0.5, 2);
            add_both_signs(out, power + 0.5, 2);
        }
    }
    for (double p = 1.0; p < 1e308; p *= 10.0) add_both_signs(out, p, 3);
    for (double p = 1.0; p > 1e-320; p /= 10.0) add_both_signs(out, p, 3);
    // The extremes: zeros, subnormals, the largest double, infinities, NaNs.
    add_both_signs(out, 0.0, 8);
    add_both_signs(out, std::numeric_limits<double>::max(), 3);
    for (uint64_t payload : {uint64_t{1}, uint64_t{0x8000000000000}, uint64_t{0xFFFFFFFFFFFFF}, uint64_t{12345}}) {
        out.push_back(from_bits(0x7FF0000000000000u | payload));
        out.push_back(from_bits(0xFFF0000000000000u | payload));
    }
    return out;
}

// Random doubles: most in the displays' ranges (whole, half-way and
// arbitrary fractions), some across the exponents near them, a few of any
// bits (those are mostly beyond 2^64, where both take the same wide path and
// a value costs microseconds).
std::vector<double> random_values(std::mt19937_64& random, size_t count) {
    std::vector<double> out;
    out.reserve(count);
    std::uniform_real_distribution<double> display(-150'000.0, 150'000.0);
    std::uniform_real_distribution<double> narrow(-1'100.0, 1'100.0);
    std::uniform_int_distribution<int> exponent(-1100, 1100);
    std::uniform_int_distribution<int64_t> whole(-3'000'000'000LL, 3'000'000'000LL);
    while (out.size() < count) {
        const uint64_t kind = random() % 256;
        if (kind == 0) {
            out.push_back(from_bits(random()));
        } else if (kind <= 16) {
            out.push_back(static_cast<double>(whole(random)) + 0.5);
        } else if (kind <= 32) {
            out.push_back(static_cast<double>(whole(random)));
        } else if (kind <= 64) {
            out.push_back(std::ldexp(display(random), exponent(random) / 16));
        } else if (kind <= 112) {
            out.push_back(narrow(random));
        } else {
            out.push_back(display(random));
        }
    }
    return out;
}

std::vector<double> sweep_values() {
    std::vector<double> values = edge_values(120'000);
    std::mt19937_64 random(sweep_seed);
    std::vector<double> more = random_values(random, sweep_size > values.size() ? sweep_size - values.size() : 0);
    values.insert(values.end(), more.begin(), more.end());
    return values;
}

// Every output of both implementations for one value: the texts the
// displays write (3 and 5 characters with their NUL), an uncut text with a
// width of 0 to 7, and the integers of the heading and Mach displays.
struct Outputs {
    std::string text;
    bool operator==(const Outputs&) const = default;
};

template <class Impl>
Outputs outputs_of(double value, int free_width) {
    Outputs o;
    char buffer[400];
    auto add = [&](size_t length) {
        o.text.append(buffer);
        o.text += '|' + std::to_string(length) + '|';
    };
    add(Impl::fixed0(buffer, 4, value, 3));
    add(Impl::fixed0(buffer, 6, value, 5));
    add(Impl::fixed0(buffer, sizeof buffer, value, free_width));
    const uint32_t low = Impl::low32(value);
    add(Impl::integer(buffer, 4, "", static_cast<int32_t>(low), 3));
    add(Impl::integer(buffer, 4, ".", static_cast<int32_t>(low), 2));
    o.text += std::to_string(low) + '|' + std::to_string(Impl::saturating(value));
    return o;
}

struct Framework {
    static size_t fixed0(char* o, size_t c, double v, int w) { return numeric::format_fixed0(o, c, v, w); }
    static size_t integer(char* o, size_t c, const char* p, int32_t v, int w) { return numeric::format_int(o, c, p, v, w); }
    static uint32_t low32(double v) { return numeric::truncate_low32(v); }
    static int64_t saturating(double v) { return numeric::truncate_saturating_i64(v); }
};

struct Reference {
    static size_t fixed0(char* o, size_t c, double v, int w) { return numeric_reference::format_fixed0(o, c, v, w); }
    static size_t integer(char* o, size_t c, const char* p, int32_t v, int w) {
        return numeric_reference::format_int(o, c, p, v, w);
    }
    static uint32_t low32(double v) { return numeric_reference::truncate_low32(v); }
    static int64_t saturating(double v) { return numeric_reference::truncate_saturating_i64(v); }
};

struct Oracle {
    static size_t fixed0(char* o, size_t c, double v, int w) { return numeric_oracle::format_fixed0(o, c, v, w); }
    static size_t integer(char* o, size_t c, const char* p, int32_t v, int w) {
        return numeric_oracle::format_int(o, c, p, v, w);
    }
    static uint32_t low32(double v) { return numeric_oracle::truncate_low32(v); }
    static int64_t saturating(double v) { return numeric_oracle::truncate_saturating_i64(v); }
};

std::string describe(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g (bits 0x%016llx)", value, static_cast<unsigned long long>(bits_of(value)));
    return text;
}

TEST(NumericSweep, TenMillionDoublesFormatExactlyAsTheReferenceAndTheOracle) {
    ASSERT_EQ(std::fegetround(), FE_TONEAREST) << "the oracle rounds in the FPU's mode, which must be to nearest";
    const std::vector<double> values = sweep_values();
    ASSERT_GE(values.size(), sweep_size);
    size_t differences = 0, oracle_differences = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        const int width = static_cast<int>(i % 9) - 1; // -1 to 7
        const Outputs ours = outputs_of<Framework>(values[i], width);
        const Outputs reference = outputs_of<Reference>(values[i], width);
        const Outputs oracle = outputs_of<Oracle>(values[i], width);
        if (!(ours == reference) && ++differences <= 10) {
            ADD_FAILURE() << describe(values[i]) << " width " << width << ": " << ours.text << " where the reference gives "
                          << reference.text;
        }
        if (!(ours == oracle) && ++oracle_differences <= 10) {
            ADD_FAILURE() << describe(values[i]) << " width " << width << ": " << ours.text << " where the oracle gives "
                          << oracle.text;
        }
    }
    std::printf("formatter sweep: %zu doubles (seed %llu), %zu differences from the reference, %zu from the oracle\n",
                values.size(), static_cast<unsigned long long>(sweep_seed), differences, oracle_differences);
    EXPECT_EQ(differences, 0u);
    EXPECT_EQ(oracle_differences, 0u);
}

// --- floating-point modes

// The x87 control word and MXCSR as a host might leave them.
struct FloatMode {
    uint16_t x87_control;
    uint32_t mxcsr;
    std::string name;
};

uint16_t x87_control() {
    uint16_t word = 0;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}
void set_x87_control(uint16_t word) { asm volatile("fldcw %0" : : "m"(word)); }
uint32_t mxcsr() {
    uint32_t word = 0;
    asm volatile("stmxcsr %0" : "=m"(word));
    return word;
}
void set_mxcsr(uint32_t word) { asm volatile("ldmxcsr %0" : : "m"(word)); }

std::vector<FloatMode> float_modes() {
    const uint16_t x87 = x87_control();
    const uint32_t sse = mxcsr();
    std::vector<FloatMode> modes;
    const char* rounding[] = {"nearest", "down", "up", "toward zero"};
    const struct {
        uint16_t bits;
        const char* name;
    } precisions[] = {{0x000, "24-bit"}, {0x200, "53-bit"}, {0x300, "64-bit"}};
    for (const auto& precision : precisions) {
        for (uint16_t rc = 0; rc < 4; ++rc) {
            const auto word = static_cast<uint16_t>((x87 & ~0x0F00) | precision.bits | (rc << 10));
            modes.push_back({word, sse, std::string("x87 ") + precision.name + ", rounding " + rounding[rc]});
        }
    }
    for (uint32_t rc = 0; rc < 4; ++rc) {
        for (uint32_t ftz_daz : {0u, 0x8000u, 0x0040u, 0x8040u}) {
            const uint32_t word = (sse & ~0xE040u) | (rc << 13) | ftz_daz;
            modes.push_back({x87, word,
                             std::string("MXCSR rounding ") + rounding[rc] + ((ftz_daz & 0x8000u) ? ", FTZ" : "") +
                                 ((ftz_daz & 0x0040u) ? ", DAZ" : "")});
        }
    }
    return modes;
}

// The formatter does no floating-point arithmetic at all; this keeps it so.
TEST(NumericSweep, EveryFloatingPointModeGivesTheSameTexts) {
    const std::vector<double> values = edge_values(3'000);
    std::vector<Outputs> expected;
    expected.reserve(values.size());
    for (size_t i = 0; i < values.size(); ++i) expected.push_back(outputs_of<Framework>(values[i], static_cast<int>(i % 9) - 1));
    const uint16_t saved_x87 = x87_control();
    const uint32_t saved_mxcsr = mxcsr();
    for (const FloatMode& mode : float_modes()) {
        size_t differences = 0;
        set_x87_control(mode.x87_control);
        set_mxcsr(mode.mxcsr);
        const bool mode_taken = x87_control() == mode.x87_control && mxcsr() == mode.mxcsr;
        for (size_t i = 0; i < values.size(); ++i) {
            if (!(outputs_of<Framework>(values[i], static_cast<int>(i % 9) - 1) == expected[i])) ++differences;
        }
        set_x87_control(saved_x87);
        set_mxcsr(saved_mxcsr);
        EXPECT_TRUE(mode_taken) << mode.name << " could not be set";
        EXPECT_EQ(differences, 0u) << mode.name << " changed " << differences << " of " << values.size() << " values";
    }
}

} // namespace
