#include "numeric.h"

#include <bit>

// Copy and fill loops of a few characters stay loops: turned into the
// string instructions they become several times slower at these lengths, and
// into library calls they would tie the module to the C runtime.
#pragma GCC optimize("no-tree-loop-distribute-patterns")

namespace numeric {
namespace {

// The displays are formatted every frame: the few helpers on that path are
// inlined even when the module is optimised for size, where a call each would
// cost more than the work.
#define NUMERIC_HOT [[gnu::always_inline]] inline

// A double taken apart: |value| = significand * 2^exponent, exactly.
struct DoubleParts {
    bool negative;
    bool finite;          // false for NaN and the infinities
    bool nan;
    int32_t exponent;     // of the significand's last bit
    uint64_t significand; // with the leading one for normal numbers; 0 for zero
};

NUMERIC_HOT DoubleParts parts_of(double value) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const auto biased = static_cast<int32_t>((bits >> 52) & 0x7FF);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    DoubleParts p{};
    p.negative = (bits >> 63) != 0;
    p.finite = biased != 0x7FF;
    p.nan = !p.finite && fraction != 0;
    // Subnormals have no leading one and the exponent of the smallest normal.
    p.significand = biased != 0 ? fraction | (uint64_t{1} << 52) : fraction;
    p.exponent = (biased != 0 ? biased : 1) - 1075;
    return p;
}

// value / 10 for every 32-bit value, by a multiplication: the compiler,
// optimising for size, would otherwise emit a division of some 25 cycles.
NUMERIC_HOT uint32_t tenth(uint32_t value) { return static_cast<uint32_t>((uint64_t{value} * 0xCCCCCCCDu) >> 35); }

// value / 100 for every 32-bit value, likewise.
NUMERIC_HOT uint32_t hundredth(uint32_t value) { return static_cast<uint32_t>((uint64_t{value} * 0x51EB851Fu) >> 37); }

// "00" to "99", two characters each: half as many dependent steps per number.
constexpr struct TwoDigits {
    char pairs[200];
    constexpr TwoDigits() : pairs() {
        for (int i = 0; i < 100; ++i) {
            pairs[2 * i] = static_cast<char>('0' + i / 10);
            pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
    }
} two_digits;

// The decimal digits of `value`, written to end just before `end`; returns
// where they start.
NUMERIC_HOT char* digits_before(char* end, uint32_t value) {
    while (value >= 100) {
        const uint32_t rest = hundredth(value);
        const char* pair = two_digits.pairs + 2 * (value - rest * 100);
        end -= 2;
        end[0] = pair[0];
        end[1] = pair[1];
        value = rest;
    }
    if (value >= 10) {
        end -= 2;
        end[0] = two_digits.pairs[2 * value];
        end[1] = two_digits.pairs[2 * value + 1];
    } else {
        *--end = static_cast<char>('0' + value);
    }
    return end;
}

// Widths up to this take the short path: the number is built in a small
// buffer (a sign and ten digits fit as well) and copied out.
constexpr int short_width_limit = 11;

// The number as "%0<width>d" writes it, right-aligned to end just before
// `end`, which has room for short_width_limit characters; returns its start.
NUMERIC_HOT char* short_number_before(char* end, bool negative, uint32_t magnitude, int width) {
    char* start = digits_before(end, magnitude);
    for (ptrdiff_t body = width - (negative ? 1 : 0); end - start < body;) *--start = '0';
    if (negative) *--start = '-';
    return start;
}

// Stores the first capacity - 1 characters of `text` and the NUL; returns
// the uncut length.
NUMERIC_HOT size_t copy_cut(char* out, size_t capacity, const char* text, size_t length) {
    if (capacity == 0) return length;
    const size_t kept = length < capacity - 1 ? length : capacity - 1;
    for (size_t i = 0; i < kept; ++i) out[i] = text[i];
    out[kept] = '\0';
    return length;
}

// How many decimal digits `value` has (1 for 0).
NUMERIC_HOT size_t decimal_digits(uint32_t value) {
    size_t count = 1;
    for (uint32_t power = 10; count < 10 && value >= power; power *= 10) ++count;
    return count;
}

// The text being written into a caller's buffer of `capacity` bytes: every
// character is counted, only those that fit before the NUL are stored, so no
// width or prefix can run past the buffer and the uncut length is still known.
class CutText {
public:
    NUMERIC_HOT CutText(char* out, size_t capacity) : out_(out), capacity_(capacity), keep_(capacity != 0 ? capacity - 1 : 0) {}

    NUMERIC_HOT void repeat(char c, size_t count) {
        for (size_t i = length_; i < keep_ && i - length_ < count; ++i) out_[i] = c;
        length_ += count;
    }
    NUMERIC_HOT void copy(const char* text, size_t count) {
        for (size_t i = 0; i < count && length_ + i < keep_; ++i) out_[length_ + i] = text[i];
        length_ += count;
    }
    // The number as "%0<width>d" writes it: sign, zeros up to `width`
    // characters, digits. Written from the right, so it needs no buffer and
    // no copy; nothing at or past the cut is stored.
    NUMERIC_HOT void number(bool negative, uint32_t magnitude, int width) {
        const size_t count = decimal_digits(magnitude);
        const size_t body = count + (negative ? 1 : 0);
        const size_t padded = width > 0 && static_cast<size_t>(width) > body ? static_cast<size_t>(width) : body;
        const size_t first = length_ + (negative ? 1 : 0);
        const size_t end = length_ + padded;
        if (negative && length_ < keep_) out_[length_] = '-';
        uint32_t rest = magnitude;
        size_t digits_left = count;
        for (size_t pos = end; pos > first; --pos) {
            char c = '0';
            if (digits_left != 0) {
                const uint32_t next = tenth(rest);
                c = static_cast<char>('0' + (rest - next * 10));
                rest = next;
                --digits_left;
            }
            if (pos - 1 < keep_) out_[pos - 1] = c;
        }
        length_ = end;
    }
    // Ends the text with its NUL; returns the uncut length.
    NUMERIC_HOT size_t finish() {
        if (capacity_ != 0) out_[length_ < keep_ ? length_ : keep_] = '\0';
        return length_;
    }
    NUMERIC_HOT size_t length() const { return length_; }

private:
    char* out_;
    size_t capacity_;
    size_t keep_; // characters that fit before the NUL
    size_t length_ = 0;
};

NUMERIC_HOT size_t width_or_zero(int width) { return width > 0 ? static_cast<size_t>(width) : 0; }

// Sign, zero padding up to `width` characters from `start`, then the digits.
NUMERIC_HOT void put_padded_number(CutText& text, size_t start, bool negative, const char* digits, size_t digit_count,
                       int width) {
    if (negative) text.repeat('-', 1);
    const size_t wanted = start + width_or_zero(width);
    const size_t so_far = text.length() + digit_count;
    if (so_far < wanted) text.repeat('0', wanted - so_far);
    text.copy(digits, digit_count);
}


// `significand * 2^-right` rounded to the nearest whole number, ties to
// even; 0 < right < 64.
NUMERIC_HOT uint64_t round_right_shift(uint64_t significand, int right) {
    const uint64_t whole = significand >> right;
    const uint64_t remainder = significand & ((uint64_t{1} << right) - 1);
    const uint64_t half = uint64_t{1} << (right - 1);
    return remainder > half || (remainder == half && (whole & 1) != 0) ? whole + 1 : whole;
}

// An unsigned integer of up to 1024 bits in base 10^9 limbs, least
// significant first: enough for every finite double.
struct Decimal {
    static constexpr int max_limbs = 36;
    uint32_t limb[max_limbs] = {};
    int used = 1;

    explicit Decimal(uint64_t value) {
        limb[0] = static_cast<uint32_t>(value % 1000000000u);
        value /= 1000000000u;
        while (value != 0) {
            limb[used++] = static_cast<uint32_t>(value % 1000000000u);
            value /= 1000000000u;
        }
    }

    void shift_left(int bits) {
        while (bits > 0) {
            int step = bits < 29 ? bits : 29;
            uint64_t carry = 0;
            for (int i = 0; i < used; ++i) {
                uint64_t v = (static_cast<uint64_t>(limb[i]) << step) + carry;
                limb[i] = static_cast<uint32_t>(v % 1000000000u);
                carry = v / 1000000000u;
            }
            while (carry != 0) {
                limb[used++] = static_cast<uint32_t>(carry % 1000000000u);
                carry /= 1000000000u;
            }
            bits -= step;
        }
    }

    // Writes the digits, most significant first; returns their count.
    size_t digits(char* out) const {
        size_t n = 0;
        char group[9];
        for (int i = used - 1; i >= 0; --i) {
            uint32_t v = limb[i];
            for (int d = 8; d >= 0; --d) {
                group[d] = static_cast<char>('0' + v % 10);
                v /= 10;
            }
            int start = 0;
            if (i == used - 1)
                while (start < 8 && group[start] == '0') ++start;
            for (int d = start; d < 9; ++d) out[n++] = group[d];
        }
        return n;
    }
};

// The digits of the nearest whole number to a finite magnitude of 2^31 or
// more (its last bit at 2^-21 or above): up to 309 of them.
size_t large_whole_digits(const DoubleParts& p, char* out) {
    if (p.exponent >= 0) {
        Decimal whole(p.significand);
        whole.shift_left(p.exponent);
        return whole.digits(out);
    }
    return Decimal(round_right_shift(p.significand, -p.exponent)).digits(out);
}

size_t format_not_finite(CutText& text, const DoubleParts& p, int width) {
    const size_t body_length = p.negative ? 4 : 3;
    if (body_length < width_or_zero(width)) text.repeat(' ', width_or_zero(width) - body_length);
    if (p.negative) text.repeat('-', 1);
    text.copy(p.nan ? "nan" : "inf", 3);
    return text.finish();
}

// The nearest whole number, ties to even, to a magnitude below 2^31 given by
// the double's high and low words, in 32-bit arithmetic. `biased` is the
// exponent field, at most 1053.
NUMERIC_HOT uint32_t nearest_whole_below_2_31(uint32_t high, uint32_t low, uint32_t biased) {
    if (biased < 1022) return 0; // below 1/2, zero and subnormals included
    // The significand with its leading one at bit 63 of (top, bottom).
    const uint32_t top = 0x80000000u | (high << 11) | (low >> 21);
    const uint32_t bottom = low << 11;
    if (biased == 1022) return (top != 0x80000000u || bottom != 0) ? 1 : 0; // [1/2, 1): 1/2 itself goes to 0
    // 1 to 31 bits of `top` are the whole part, the rest of it and `bottom`
    // the fraction, whose half is the fraction's leading bit.
    const uint32_t shift = 1054 - biased;
    const uint32_t whole = top >> shift;
    const uint32_t fraction_top = top << (32 - shift);
    const bool above_half = fraction_top > 0x80000000u || (fraction_top == 0x80000000u && bottom != 0);
    const bool half = fraction_top == 0x80000000u && bottom == 0;
    return above_half || (half && (whole & 1) != 0) ? whole + 1 : whole;
}

// NaN, the infinities and magnitudes of 2^31 and more, whose digits go
// through the wide decimal.
[[gnu::noinline]] size_t format_fixed0_general(char* out, size_t capacity, double value, int width) {
    CutText text(out, capacity);
    const DoubleParts p = parts_of(value);
    if (!p.finite) return format_not_finite(text, p, width);
    char digits[340]; // the largest double has 309 digits
    const size_t count = large_whole_digits(p, digits);
    put_padded_number(text, 0, p.negative, digits, count, width);
    return text.finish();
}

#undef NUMERIC_HOT

} // namespace

// From the bits: the part of the exact integer below 2^32, negated for a
// negative value.
uint32_t truncate_low32_beyond_int32(double value) {
    const DoubleParts p = parts_of(value);
    if (!p.finite || p.exponent < -52) return 0; // below 1 in magnitude
    uint32_t low = 0;
    if (p.exponent < 0) {
        low = static_cast<uint32_t>(p.significand >> -p.exponent);
    } else if (p.exponent < 32) {
        low = static_cast<uint32_t>(p.significand << p.exponent); // from 2^32 up the low word is zeros
    }
    return p.negative ? 0u - low : low;
}

int64_t truncate_saturating_i64(double value) {
    const DoubleParts p = parts_of(value);
    if (p.nan) return 0;
    // 2^63 and beyond (the infinities included) saturate; -2^63 is INT64_MIN itself.
    if (!p.finite || p.exponent >= 63 - 52) return p.negative ? INT64_MIN : INT64_MAX;
    const uint64_t magnitude = p.exponent >= 0 ? p.significand << p.exponent
                               : p.exponent > -64 ? p.significand >> -p.exponent
                                                  : 0;
    return p.negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

size_t format_fixed0(char* out, size_t capacity, double value, int width) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const auto high = static_cast<uint32_t>(bits >> 32);
    const auto biased = (high >> 20) & 0x7FF;
    if (biased > 1053) return format_fixed0_general(out, capacity, value, width);
    const bool negative = (high >> 31) != 0;
    const uint32_t whole = nearest_whole_below_2_31(high, static_cast<uint32_t>(bits), biased);
    if (width <= short_width_limit) {
        char text[short_width_limit];
        char* end = text + sizeof text;
        const char* start = short_number_before(end, negative, whole, width);
        return copy_cut(out, capacity, start, static_cast<size_t>(end - start));
    }
    CutText text(out, capacity);
    text.number(negative, whole, width);
    return text.finish();
}

size_t format_int(char* out, size_t capacity, const char* prefix, int32_t value, int width) {
    CutText text(out, capacity);
    // Character by character: a length loop first would become a call of the
    // C library's strlen.
    for (; *prefix != '\0'; ++prefix) text.repeat(*prefix, 1);
    const bool negative = value < 0;
    const uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    if (width <= short_width_limit) {
        char number[short_width_limit];
        char* end = number + sizeof number;
        const char* start = short_number_before(end, negative, magnitude, width);
        text.copy(start, static_cast<size_t>(end - start));
    } else {
        text.number(negative, magnitude, width);
    }
    return text.finish();
}

} // namespace numeric
