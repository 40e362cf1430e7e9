// An oracle for the display formatter, written apart from it and from the
// reference formatter (exact_decimal.cpp): the rounding to a whole number is
// the FPU's own, the digits come from long division of a base-2^32 integer
// by 10^9, and the integers are the C library's. What it shares with them is
// only the contract of framework/numeric.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace numeric_oracle {

// The uncut text printf's "%0<width>.0f" gives for `value`, rounding to
// nearest with ties to even.
std::string fixed0_text(double value, int width);
// The exact decimal digits of the whole number nearest to a finite |value|.
std::string nearest_whole_digits(double value);
// The low 32 bits of the exact integer toward zero (0 for NaN and the infinities).
uint32_t truncate_low32(double value);
// Toward zero, saturating at the int64 range; NaN gives 0.
int64_t truncate_saturating_i64(double value);

// The same interface as the formatter's: `text` cut to `capacity - 1`
// characters and NUL-terminated, as snprintf does; returns the uncut length.
size_t format_fixed0(char* out, size_t capacity, double value, int width);
size_t format_int(char* out, size_t capacity, const char* prefix, int32_t value, int width);

} // namespace numeric_oracle
