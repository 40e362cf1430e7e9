// Number conversions and display formatting that give the same result for
// every double on every machine: no dependence on the C library, the FPU's
// rounding mode, precision control, flush-to-zero or denormals-are-zero, and
// no undefined float-to-integer conversion. Formatting works on the double's
// bits with integer arithmetic alone; truncation uses the conversion
// instruction only where it is exact in every mode.
#pragma once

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

} // namespace numeric
