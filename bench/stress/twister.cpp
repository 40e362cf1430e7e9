// Twister64 (twister.h): the standard MT19937-64 recurrence and tempering.
#include "bench/stress/twister.h"

#include <emmintrin.h>

namespace bench::stress {
namespace {

constexpr unsigned shift = 156; // the recurrence's middle word
constexpr uint64_t matrix = 0xB5026F5AA96619E9ULL;
constexpr uint64_t upper = 0xFFFFFFFF80000000ULL;
constexpr uint64_t lower = 0x7FFFFFFFULL;

inline __m128i splat(uint64_t v) { return _mm_set_epi64x(static_cast<int64_t>(v), static_cast<int64_t>(v)); }

// Words i and i + 1 of the next state from `here` (words i, i + 1), `after`
// (i + 1, i + 2) and `middle` (i + 156, i + 157, modulo the size).
inline __m128i twisted(__m128i here, __m128i after, __m128i middle) {
    const __m128i y = _mm_or_si128(_mm_and_si128(here, splat(upper)), _mm_and_si128(after, splat(lower)));
    const __m128i odd = _mm_sub_epi64(_mm_setzero_si128(), _mm_and_si128(y, splat(1)));
    return _mm_xor_si128(_mm_xor_si128(middle, _mm_srli_epi64(y, 1)), _mm_and_si128(odd, splat(matrix)));
}

inline __m128i tempered(__m128i y) {
    y = _mm_xor_si128(y, _mm_and_si128(_mm_srli_epi64(y, 29), splat(0x5555555555555555ULL)));
    y = _mm_xor_si128(y, _mm_and_si128(_mm_slli_epi64(y, 17), splat(0x71D67FFFEDA60000ULL)));
    y = _mm_xor_si128(y, _mm_and_si128(_mm_slli_epi64(y, 37), splat(0xFFF7EEE000000000ULL)));
    return _mm_xor_si128(y, _mm_srli_epi64(y, 43));
}

inline __m128i at(const uint64_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

} // namespace

Twister64::Twister64(uint64_t seed) {
    state_[0] = seed;
    for (unsigned i = 1; i < size; ++i) state_[i] = 6364136223846793005ULL * (state_[i - 1] ^ (state_[i - 1] >> 62)) + i;
}

void Twister64::refill() {
    uint64_t* s = state_;
    // Words 0 to 155 take their middle words from the old state, 156 to 309
    // from the new words 0 to 153; 310 and 311 wrap round to the new word 0.
    for (unsigned i = 0; i < size - shift; i += 2) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(s + i), twisted(at(s + i), at(s + i + 1), at(s + i + shift)));
    }
    for (unsigned i = size - shift; i < size - 2; i += 2) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(s + i), twisted(at(s + i), at(s + i + 1), at(s + i + shift - size)));
    }
    for (unsigned i = size - 2; i < size; ++i) {
        const uint64_t y = (s[i] & upper) | (s[(i + 1) % size] & lower);
        s[i] = s[i + shift - size] ^ (y >> 1) ^ ((y & 1) != 0 ? matrix : 0);
    }
    for (unsigned i = 0; i < size; i += 2) _mm_storeu_si128(reinterpret_cast<__m128i*>(out_ + i), tempered(at(s + i)));
    next_ = 0;
}

} // namespace bench::stress
