// The reference formatter (reference_formatter.cpp): the same contracts as
// framework/numeric.h, implemented the former way.
#pragma once

#include <cstddef>
#include <cstdint>

namespace numeric_reference {

uint32_t truncate_low32(double value);
int64_t truncate_saturating_i64(double value);
size_t format_fixed0(char* out, size_t capacity, double value, int width);
size_t format_int(char* out, size_t capacity, const char* prefix, int32_t value, int width);

} // namespace numeric_reference
