// Stress's generator draws the library's MT19937-64 sequence, so a seed
// replays the runs it always did.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <random>

#include "bench/stress/hostile_values.h"
#include "bench/stress/twister.h"

namespace {

TEST(Twister64, DrawsTheSequenceOfTheLibraryEngine) {
    for (uint64_t seed : {uint64_t{0}, uint64_t{1}, uint64_t{7}, uint64_t{20240611}, ~uint64_t{0}}) {
        std::mt19937_64 library(seed);
        bench::stress::Twister64 ours(seed);
        for (int i = 0; i < 5 * 312 + 17; ++i) ASSERT_EQ(ours(), library()) << "seed " << seed << ", number " << i;
    }
}

// A chance is the draw's top 53 bits as a fraction of 2^53 below the
// probability: asked at the fraction itself (no) and at the next double
// above it (yes), every bit of it counts; and at the probabilities stress uses.
TEST(Twister64, AChanceIsTheDrawsFractionBelowTheProbability) {
    bench::stress::Chooser chooser(20240611);
    bench::stress::Twister64 numbers(20240611);
    const double probabilities[] = {0.0, 1e-300, 0.02, 0.3, 0.5, 0.8, 1.0, 2.0, -1.0, NAN};
    for (int i = 0; i < 6000; ++i) {
        const double fraction = static_cast<double>(numbers() >> 11) * 0x1.0p-53;
        const double p = i % 3 == 0 ? fraction : i % 3 == 1 ? std::nextafter(fraction, 2.0)
                                                             : probabilities[i / 3 % std::size(probabilities)];
        ASSERT_EQ(chooser.chance(p), fraction < p) << "draw " << i << ", probability " << p;
    }
}

} // namespace
