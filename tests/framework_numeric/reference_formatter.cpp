// The display formatter as it was before it worked on the double's bits:
// frexp, ldexp, fmod and a wide decimal for every value. Kept, unchanged, as
// the reference that the framework's formatter must match character for
// character and length for length; it is never built into a module.
#include "tests/framework_numeric/reference_formatter.h"

#include <cmath>

namespace numeric_reference {
namespace {

constexpr double two_to_32 = 4294967296.0;

// The text being written into a caller's buffer of `capacity` bytes: every
// character is counted, only those that fit before the NUL are stored, so no
// width or prefix can run past the buffer and the uncut length is still known.
class BoundedText {
public:
    BoundedText(char* out, size_t capacity) : out_(out), capacity_(capacity) {}

    void put(char c) {
        if (length_ + 1 < capacity_) out_[length_] = c;
        ++length_;
    }
    void put(const char* text, size_t count) {
        for (size_t i = 0; i < count; ++i) put(text[i]);
    }
    // Writes `c` until the text is `width` characters long.
    void pad_to(size_t width, char c) {
        while (length_ < width) put(c);
    }
    // Ends the text with its NUL; returns the uncut length.
    size_t finish() {
        if (capacity_ != 0) out_[length_ < capacity_ - 1 ? length_ : capacity_ - 1] = '\0';
        return length_;
    }
    size_t length() const { return length_; }

private:
    char* out_;
    size_t capacity_;
    size_t length_ = 0;
};

size_t width_or_zero(int width) { return width > 0 ? static_cast<size_t>(width) : 0; }

// Sign, zero padding up to `width` characters from `start`, then the digits.
void put_padded_number(BoundedText& text, size_t start, bool negative, const char* digits, size_t digit_count,
                       int width) {
    if (negative) text.put('-');
    size_t wanted = start + width_or_zero(width);
    while (text.length() + digit_count < wanted) text.put('0');
    text.put(digits, digit_count);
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

// The nearest whole number to a finite, non-negative `magnitude`, ties to even.
Decimal round_to_whole(double magnitude) {
    if (magnitude == 0.0) return Decimal(0);
    int exponent = 0;
    double fraction = std::frexp(magnitude, &exponent); // magnitude = fraction * 2^exponent
    auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
    int shift = exponent - 53; // magnitude = mantissa * 2^shift
    if (shift >= 0) {
        Decimal whole(mantissa);
        whole.shift_left(shift);
        return whole;
    }
    int right = -shift;
    if (right > 54) return Decimal(0); // below 2^-1: rounds to zero
    uint64_t whole = mantissa >> right;
    uint64_t remainder = mantissa - (whole << right);
    uint64_t half = uint64_t{1} << (right - 1);
    if (remainder > half || (remainder == half && (whole & 1) != 0)) ++whole;
    return Decimal(whole);
}

} // namespace

uint32_t truncate_low32(double value) {
    // The common case: the conversion itself truncates and is defined here.
    if (value > -2147483648.0 && value < 2147483648.0) return static_cast<uint32_t>(static_cast<int32_t>(value));
    if (!std::isfinite(value)) return 0;
    double low = std::fmod(std::trunc(value), two_to_32); // exact
    if (low < 0.0) low += two_to_32;
    return static_cast<uint32_t>(low);
}

int64_t truncate_saturating_i64(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9223372036854775808.0) return INT64_MAX;
    if (value <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(value); // in range: truncates toward zero
}

size_t format_fixed0(char* out, size_t capacity, double value, int width) {
    BoundedText text(out, capacity);
    bool negative = std::signbit(value);
    if (std::isnan(value) || std::isinf(value)) {
        const char* word = std::isnan(value) ? "nan" : "inf";
        size_t body_length = negative ? 4 : 3;
        if (body_length < width_or_zero(width)) text.pad_to(width_or_zero(width) - body_length, ' ');
        if (negative) text.put('-');
        text.put(word, 3);
        return text.finish();
    }
    char digits[340]; // the largest double has 309 digits
    size_t digit_count = round_to_whole(std::fabs(value)).digits(digits);
    put_padded_number(text, 0, negative, digits, digit_count, width);
    return text.finish();
}

size_t format_int(char* out, size_t capacity, const char* prefix, int32_t value, int width) {
    BoundedText text(out, capacity);
    while (*prefix != '\0') text.put(*prefix++);
    bool negative = value < 0;
    uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    char digits[10];
    size_t digit_count = 0;
    do {
        digits[9 - digit_count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    put_padded_number(text, text.length(), negative, digits + 10 - digit_count, digit_count, width);
    return text.finish();
}

} // namespace numeric_reference
