// Number conversions and display formatting that give the same result for
// every double on every machine: no dependence on the C library, the FPU's
// rounding mode, precision control, flush-to-zero or denormals-are-zero, and
// no undefined float-to-integer conversion. Everything works on the double's
// bits with integer arithmetic.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace numeric {

// Truncates toward zero and keeps the low 32 bits of the exact integer
// (so -1.0 gives 0xFFFFFFFF and 2^32 + 5.7 gives 5). NaN and the infinities,
// which have no integer, give 0.
inline uint32_t truncate_low32(double value) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const auto biased = static_cast<uint32_t>(bits >> 52) & 0x7FF;
    // Below 1 in magnitude (zero and subnormals included), or NaN and infinity.
    if (biased < 1023 || biased == 0x7FF) return 0;
    const uint64_t significand = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    uint32_t low;
    if (biased < 1075) {
        low = static_cast<uint32_t>(significand >> (1075 - biased));
    } else {
        // Shifted left by 32 or more, the low word is all zeros.
        low = biased - 1075 < 32 ? static_cast<uint32_t>(significand << (biased - 1075)) : 0;
    }
    return (bits >> 63) != 0 ? 0u - low : low;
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

} // namespace numeric
