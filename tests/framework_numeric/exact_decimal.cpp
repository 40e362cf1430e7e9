#include "tests/framework_numeric/exact_decimal.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace numeric_oracle {
namespace {

// A whole number in base 2^32, least significant word first.
using Words = std::vector<uint32_t>;

// The exact integer that an integer-valued, finite, non-negative double is.
Words words_of_whole(double whole) {
    const uint64_t bits = std::bit_cast<uint64_t>(whole);
    const int biased = static_cast<int>(bits >> 52) & 0x7FF;
    uint64_t significand = bits & ((uint64_t{1} << 52) - 1);
    if (biased != 0) significand |= uint64_t{1} << 52;
    int exponent = (biased != 0 ? biased : 1) - 1075; // whole = significand * 2^exponent
    if (exponent < 0) {
        significand >>= -exponent; // exact: the value is whole
        exponent = 0;
    }
    Words words(static_cast<size_t>(exponent / 32) + 3, 0);
    const int word_shift = exponent / 32, bit_shift = exponent % 32;
    // significand << bit_shift spans at most three words.
    const uint64_t low = significand << bit_shift;
    const uint64_t high = bit_shift == 0 ? 0 : significand >> (64 - bit_shift);
    words[word_shift] = static_cast<uint32_t>(low);
    words[word_shift + 1] = static_cast<uint32_t>(low >> 32);
    words[word_shift + 2] = static_cast<uint32_t>(high);
    while (words.size() > 1 && words.back() == 0) words.pop_back();
    return words;
}

// Divides `words` by `divisor` in place, most significant word first; returns the remainder.
uint32_t divide(Words& words, uint32_t divisor) {
    uint64_t remainder = 0;
    for (size_t i = words.size(); i-- > 0;) {
        const uint64_t current = (remainder << 32) | words[i];
        words[i] = static_cast<uint32_t>(current / divisor);
        remainder = current % divisor;
    }
    while (words.size() > 1 && words.back() == 0) words.pop_back();
    return static_cast<uint32_t>(remainder);
}

bool is_zero(const Words& words) { return words.size() == 1 && words[0] == 0; }

std::string decimal(Words words) {
    if (words.size() == 1) return std::to_string(words[0]);
    std::vector<uint32_t> groups; // of nine digits, least significant first
    while (!is_zero(words)) groups.push_back(divide(words, 1000000000u));
    std::string text = std::to_string(groups.back());
    for (size_t i = groups.size() - 1; i-- > 0;) {
        char group[16];
        std::snprintf(group, sizeof group, "%09u", static_cast<unsigned>(groups[i]));
        text += group;
    }
    return text;
}

size_t cut(char* out, size_t capacity, const std::string& text) {
    if (capacity != 0) {
        const size_t kept = std::min(text.size(), capacity - 1);
        std::memcpy(out, text.data(), kept);
        out[kept] = '\0';
    }
    return text.size();
}

} // namespace

std::string nearest_whole_digits(double value) {
    // The FPU rounds to the nearest whole number, ties to even, in the mode
    // the test runs in (round to nearest); beyond 2^52 every double is whole.
    const double whole = std::nearbyint(std::fabs(value));
    if (whole < 0x1p32) return std::to_string(static_cast<uint32_t>(whole));
    return decimal(words_of_whole(whole));
}

std::string fixed0_text(double value, int width) {
    const std::string sign = std::signbit(value) ? "-" : "";
    const auto wanted = static_cast<size_t>(std::max(width, 0));
    if (std::isnan(value) || std::isinf(value)) {
        const std::string body = sign + (std::isnan(value) ? "nan" : "inf");
        return std::string(wanted > body.size() ? wanted - body.size() : 0, ' ') + body;
    }
    const std::string digits = nearest_whole_digits(value);
    const size_t length = sign.size() + digits.size();
    return sign + std::string(wanted > length ? wanted - length : 0, '0') + digits;
}

uint32_t truncate_low32(double value) {
    if (!std::isfinite(value)) return 0;
    const double whole = std::trunc(std::fabs(value));
    const uint32_t low = whole < 0x1p32 ? static_cast<uint32_t>(whole) : words_of_whole(whole)[0];
    return std::signbit(value) ? 0u - low : low;
}

int64_t truncate_saturating_i64(double value) {
    if (std::isnan(value)) return 0;
    const double whole = std::trunc(value);
    if (whole >= 0x1p63) return INT64_MAX;
    if (whole <= -0x1p63) return INT64_MIN;
    return static_cast<int64_t>(whole);
}

size_t format_fixed0(char* out, size_t capacity, double value, int width) {
    return cut(out, capacity, fixed0_text(value, width));
}

size_t format_int(char* out, size_t capacity, const char* prefix, int32_t value, int width) {
    const int length = std::snprintf(out, capacity, "%s%0*d", prefix, std::max(width, 0), static_cast<int>(value));
    return length < 0 ? 0 : static_cast<size_t>(length);
}

} // namespace numeric_oracle
