#include "audrel/mixer.h"

#include <gtest/gtest.h>

#include <memory>

using audrel::Mixer;
using audrel::PcmSound;

namespace {

std::shared_ptr<const PcmSound> sound(uint32_t rate, uint16_t channels, std::vector<int16_t> samples) {
    auto pcm = std::make_shared<PcmSound>();
    pcm->sample_rate = rate;
    pcm->channels = channels;
    pcm->bits_per_sample = 16;
    pcm->samples = std::move(samples);
    return pcm;
}

// A constant mono sound of `frames` frames at the output rate.
std::shared_ptr<const PcmSound> constant(int16_t value, size_t frames) {
    return sound(Mixer::output_rate, 1, std::vector<int16_t>(frames, value));
}

int16_t left(const Mixer& mixer, size_t frame) { return mixer.output()[2 * frame]; }
int16_t right(const Mixer& mixer, size_t frame) { return mixer.output()[2 * frame + 1]; }

} // namespace

TEST(Mixer, TheClockMixesExactlyTheFramesOfTheTimeElapsed) {
    struct Case {
        std::vector<uint32_t> steps;
        uint64_t frames;
    };
    for (const Case& c : {Case{{1000}, 44100}, Case{{1}, 44}, Case{{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 441},
                          Case{{16, 17, 17}, 2205}, Case{{0}, 0}}) {
        Mixer mixer;
        for (uint32_t ms : c.steps) mixer.advance_ms(ms);
        EXPECT_EQ(mixer.mixed_frames(), c.frames);
        EXPECT_EQ(mixer.output().size(), c.frames * 2);
    }
}

TEST(Mixer, SilenceWhileNothingPlays) {
    Mixer mixer;
    mixer.advance_ms(10);
    for (int16_t s : mixer.output()) ASSERT_EQ(s, 0);
}

TEST(Mixer, AMonoSoundAtTheOutputRateFeedsBothChannelsSampleForSample) {
    Mixer mixer;
    mixer.play(1, sound(Mixer::output_rate, 1, {100, 200, 300, 400}), false);
    mixer.advance_ms(1); // 44 frames
    for (size_t f = 0; f < 4; ++f) {
        EXPECT_EQ(left(mixer, f), 100 * (f + 1));
        EXPECT_EQ(right(mixer, f), 100 * (f + 1));
    }
    EXPECT_EQ(left(mixer, 4), 0);
    EXPECT_FALSE(mixer.playing(1));
}

TEST(Mixer, StereoChannelsStayApart) {
    Mixer mixer;
    mixer.play(1, sound(Mixer::output_rate, 2, {1000, -1000, 2000, -2000}), false);
    mixer.advance_ms(1);
    EXPECT_EQ(left(mixer, 0), 1000);
    EXPECT_EQ(right(mixer, 0), -1000);
    EXPECT_EQ(left(mixer, 1), 2000);
    EXPECT_EQ(right(mixer, 1), -2000);
}

TEST(Mixer, HalfRateSoundsAreInterpolatedBetweenFrames) {
    Mixer mixer;
    mixer.play(1, sound(Mixer::output_rate / 2, 1, {0, 1000, 2000}), false);
    mixer.advance_ms(1);
    std::vector<int16_t> expected = {0, 500, 1000, 1500, 2000, 1000};
    for (size_t f = 0; f < expected.size(); ++f) EXPECT_NEAR(left(mixer, f), expected[f], 1) << "frame " << f;
    EXPECT_EQ(left(mixer, 6), 0);
}

TEST(Mixer, AOneShotLastsItsLengthScaledToTheOutputRate) {
    Mixer mixer;
    mixer.play(1, sound(11025, 1, std::vector<int16_t>(11025, 500)), false); // one second
    mixer.advance_ms(999);
    EXPECT_TRUE(mixer.playing(1));
    mixer.advance_ms(2);
    EXPECT_FALSE(mixer.playing(1));
    EXPECT_EQ(left(mixer, 44000), 500);
    EXPECT_EQ(left(mixer, 44100 + 10), 0);
}

TEST(Mixer, ARepeatingVoiceStartsAgainAtItsEndUntilStopped) {
    Mixer mixer;
    mixer.play(1, sound(Mixer::output_rate, 1, {1, 2, 3}), true);
    mixer.advance_ms(1);
    for (size_t f = 0; f < 44; ++f) ASSERT_EQ(left(mixer, f), static_cast<int16_t>(f % 3 + 1)) << f;
    EXPECT_TRUE(mixer.stop(1));
    EXPECT_FALSE(mixer.stop(1));
    mixer.advance_ms(1);
    EXPECT_EQ(left(mixer, 44), 0);
}

TEST(Mixer, PlayingAPlayingVoiceKeepsItsPlaceAndTakesTheRepeatFlag) {
    Mixer mixer;
    auto ramp = sound(Mixer::output_rate, 1, {10, 20, 30, 40, 50, 60, 70, 80});
    mixer.play(7, ramp, false);
    mixer.advance_ms(0);
    mixer.play(7, ramp, true);
    // 44 frames: the ramp plays on and, now repeating, starts again.
    mixer.advance_ms(1);
    EXPECT_EQ(left(mixer, 0), 10);
    EXPECT_EQ(left(mixer, 7), 80);
    EXPECT_EQ(left(mixer, 8), 10);
    EXPECT_TRUE(mixer.playing(7));
    EXPECT_EQ(mixer.playing_count(), 1u);
}

TEST(Mixer, VoicesAddUpAndTheSumIsClamped) {
    Mixer mixer;
    mixer.play(1, constant(20000, 100), false);
    mixer.play(2, constant(20000, 100), false);
    mixer.play(3, constant(-1000, 100), false);
    mixer.advance_ms(1);
    EXPECT_EQ(left(mixer, 0), 32767);
    mixer.stop(1);
    mixer.advance_ms(1);
    EXPECT_EQ(left(mixer, 50), 19000);
    mixer.reset();
    mixer.play(1, constant(-30000, 10), false);
    mixer.play(2, constant(-30000, 10), false);
    mixer.advance_ms(1);
    EXPECT_EQ(left(mixer, 0), -32768);
}

TEST(Mixer, SoundsWithoutFramesStartNothing) {
    Mixer mixer;
    mixer.play(1, sound(22050, 1, {}), true);
    mixer.play(2, nullptr, true);
    EXPECT_EQ(mixer.playing_count(), 0u);
}

TEST(Mixer, OutputStopsGrowingAtItsLimitWhileVoicesMoveOn) {
    Mixer mixer;
    mixer.play(1, constant(5, 10), true);
    mixer.play(2, constant(5, 10), false);
    mixer.advance_ms(11 * 60 * 1000);
    EXPECT_EQ(mixer.mixed_frames(), Mixer::max_output_frames);
    EXPECT_TRUE(mixer.playing(1));
    EXPECT_FALSE(mixer.playing(2));
}

// A clock step of the largest size with a fast repeating voice: the voice is
// moved on arithmetically, so this ends at once.
TEST(Mixer, AHugeClockStepWithAFastVoiceEnds) {
    Mixer mixer;
    mixer.play(1, sound(2147483647u, 1, {1, 2, 3}), true);
    mixer.advance_ms(0xFFFFFFFFu);
    EXPECT_TRUE(mixer.playing(1));
    EXPECT_EQ(mixer.mixed_frames(), Mixer::max_output_frames);
}

TEST(Mixer, ResetForgetsVoicesOutputAndClock) {
    Mixer mixer;
    mixer.play(1, constant(5, 10), true);
    mixer.advance_ms(3);
    mixer.reset();
    EXPECT_EQ(mixer.playing_count(), 0u);
    EXPECT_EQ(mixer.mixed_frames(), 0u);
    mixer.advance_ms(1);
    EXPECT_EQ(mixer.mixed_frames(), 44u);
}
