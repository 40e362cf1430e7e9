// Stress's generator draws the library's MT19937-64 sequence, so a seed
// replays the runs it always did.
#include <gtest/gtest.h>

#include <random>

#include "bench/stress/twister.h"

namespace {

TEST(Twister64, DrawsTheSequenceOfTheLibraryEngine) {
    for (uint64_t seed : {uint64_t{0}, uint64_t{1}, uint64_t{7}, uint64_t{20240611}, ~uint64_t{0}}) {
        std::mt19937_64 library(seed);
        bench::stress::Twister64 ours(seed);
        for (int i = 0; i < 5 * 312 + 17; ++i) ASSERT_EQ(ours(), library()) << "seed " << seed << ", number " << i;
    }
}

} // namespace
