// The 64-bit Mersenne Twister of stress's choices: the very sequence of
// std::mt19937_64 for the same seed, so a seed replays the runs it always
// did, made a block at a time. Stress draws some forty numbers a frame; on
// this 32-bit build the library engine's 64-bit steps, one number at a time,
// cost a tenth of a fast gauge's run. Here the twist and the tempering of
// all 312 numbers run two at a time in SSE2, and a draw reads one.
#pragma once

#include <cstdint>
#include <limits>

namespace bench::stress {

class Twister64 {
public:
    using result_type = uint64_t;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return std::numeric_limits<uint64_t>::max(); }

    explicit Twister64(uint64_t seed);

    result_type operator()() {
        if (next_ == size) refill();
        return out_[next_++];
    }

    static constexpr unsigned size = 312;

private:
    void refill();

    uint64_t state_[size];
    uint64_t out_[size]; // the tempered numbers of the current block
    unsigned next_ = size;
};

} // namespace bench::stress
