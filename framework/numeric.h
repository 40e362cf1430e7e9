// Number conversions and display formatting that give the same result for
// every double on every machine: no dependence on the C library, the FPU's
// rounding mode, precision control, flush-to-zero or denormals-are-zero, and
// no undefined float-to-integer conversion. Formatting works on the double's
// bits with integer arithmetic alone; truncation uses the conversion
// instruction only where it is exact in every mode.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace numeric {

// Truncates toward zero and keeps the low 32 bits of the exact integer
// (so -1.0 gives 0xFFFFFFFF and 2^32 + 5.7 gives 5). NaN and the infinities,
// which have no integer, give 0.
uint32_t truncate_low32_beyond_int32(double value);
inline uint32_t truncate_low32(double value) {
    // Within the int32 range the conversion instruction truncates whatever the
    // rounding mode (and a subnormal read as zero truncates to 0 all the
    // same); the comparisons are exact in every mode.
    if (value > -2147483648.0 && value < 2147483648.0) return static_cast<uint32_t>(static_cast<int32_t>(value));
    return truncate_low32_beyond_int32(value);
}

// Truncates toward zero, saturating at the int64 range; NaN gives 0.
int64_t truncate_saturating_i64(double value);

// Writes `value` as printf's "%0<width>.0f" would: rounded to the nearest
// whole number, ties to even, zero-padded after the sign to `width`
// characters; "nan", "inf", "-inf" are space-padded. The text is cut to the
// first `capacity - 1` characters and always NUL-terminated, as snprintf
// does. Returns the length of the uncut text.
size_t format_fixed0(char* out, size_t capacity, double value, int width);

// Writes `prefix` then `value` as printf's "%0<width>d" would, cut like
// format_fixed0. Returns the length of the uncut text.
size_t format_int(char* out, size_t capacity, const char* prefix, int32_t value, int width);

// Comparisons with zero read from the bits, the same in every floating-point
// mode: a host running with denormals-are-zero makes a denormal compare equal
// to 0.0 (and -5e-324 < 0.0 false).
// Whether `value` is +0.0 or -0.0.
constexpr bool is_zero(double value) { return (std::bit_cast<uint64_t>(value) << 1) == 0; }
// Whether `value` is below zero: negative, not -0.0, not NaN.
constexpr bool is_below_zero(double value) {
    const auto bits = std::bit_cast<uint64_t>(value);
    return (bits >> 63) != 0 && (bits << 1) != 0 && (bits << 1) <= (uint64_t{0x7FF0000000000000} << 1);
}

// For the rest of a scope, SSE arithmetic as C++ assumes it: rounding to
// nearest, denormals neither flushed nor read as zero; the caller's MXCSR is
// put back at the end. A host may run a module in any rounding mode, and
// arithmetic whose last bit decides a result (a comparison, a truncation)
// gives the same result in every mode only inside such a scope.
class default_sse_rounding {
public:
    default_sse_rounding() {
        asm volatile("stmxcsr %0" : "=m"(saved_));
        uint32_t nearest = saved_ & ~uint32_t{0xE040}; // rounding bits 13-14, flush-to-zero, denormals-are-zero
        asm volatile("ldmxcsr %0" : : "m"(nearest));
    }
    ~default_sse_rounding() { asm volatile("ldmxcsr %0" : : "m"(saved_)); }
    default_sse_rounding(const default_sse_rounding&) = delete;
    default_sse_rounding& operator=(const default_sse_rounding&) = delete;

private:
    uint32_t saved_ = 0;
};

} // namespace numeric
