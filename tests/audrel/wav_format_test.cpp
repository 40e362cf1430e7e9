#include "audrel/wav_format.h"

#include <gtest/gtest.h>

#include "tests/audrel/wav_fixtures.h"

using audrel::parse_wav;
using audrel::PcmSound;
using audrel::WavError;
using fixtures::build_wav;
using fixtures::GuardedBytes;
using fixtures::samples16;
using fixtures::WavLayout;

namespace {

WavError parse(const std::vector<uint8_t>& file, PcmSound& sound) {
    GuardedBytes guarded(file);
    return parse_wav(guarded.data(), guarded.size(), sound);
}

WavLayout layout_16(uint16_t channels, uint32_t rate, std::vector<int16_t> samples) {
    WavLayout layout;
    layout.channels = channels;
    layout.sample_rate = rate;
    layout.bits = 16;
    layout.data = samples16(samples);
    return layout;
}

} // namespace

struct GoodFormat {
    uint16_t channels;
    uint32_t rate;
};

class WavGoodFormats : public testing::TestWithParam<GoodFormat> {};

TEST_P(WavGoodFormats, SixteenBitSamplesComeBackAsWritten) {
    const GoodFormat format = GetParam();
    std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 1234, -4321, 7};
    samples.resize(samples.size() / format.channels * format.channels);
    PcmSound sound;
    ASSERT_EQ(parse(build_wav(layout_16(format.channels, format.rate, samples)), sound), WavError::none);
    EXPECT_EQ(sound.sample_rate, format.rate);
    EXPECT_EQ(sound.channels, format.channels);
    EXPECT_EQ(sound.bits_per_sample, 16);
    EXPECT_EQ(sound.samples, samples);
    EXPECT_EQ(sound.frames(), samples.size() / format.channels);
}

INSTANTIATE_TEST_SUITE_P(RatesAndChannels, WavGoodFormats,
                         testing::Values(GoodFormat{1, 11025}, GoodFormat{1, 22050}, GoodFormat{2, 22050},
                                         GoodFormat{2, 44100}, GoodFormat{1, 1}, GoodFormat{2, 192000},
                                         GoodFormat{1, 2147483647u}));

TEST(WavFormat, EightBitSamplesAreWidenedAroundTheirMidpoint) {
    WavLayout layout;
    layout.bits = 8;
    layout.channels = 1;
    layout.data = {0, 128, 255, 127, 129};
    PcmSound sound;
    ASSERT_EQ(parse(build_wav(layout), sound), WavError::none);
    EXPECT_EQ(sound.bits_per_sample, 8);
    EXPECT_EQ(sound.samples, (std::vector<int16_t>{-32768, 0, 32512, -256, 256}));
}

TEST(WavFormat, EightBitStereoKeepsFramesInterleaved) {
    WavLayout layout;
    layout.bits = 8;
    layout.channels = 2;
    layout.data = {128, 255, 0, 128};
    PcmSound sound;
    ASSERT_EQ(parse(build_wav(layout), sound), WavError::none);
    EXPECT_EQ(sound.frames(), 2u);
    EXPECT_EQ(sound.samples, (std::vector<int16_t>{0, 32512, -32768, 0}));
}

TEST(WavFormat, OtherChunksLongFormatChunksAndPadBytesAreSkipped) {
    WavLayout layout = layout_16(1, 22050, {5, 6, 7});
    layout.extra_chunks = {{"LIST", {1, 2, 3}}, {"junk", {}}};
    layout.format_bytes = 18; // the cbSize word some writers add
    PcmSound sound;
    ASSERT_EQ(parse(build_wav(layout), sound), WavError::none);
    EXPECT_EQ(sound.samples, (std::vector<int16_t>{5, 6, 7}));
}

TEST(WavFormat, DataChunkMayComeBeforeTheFormatChunk) {
    WavLayout layout = layout_16(2, 22050, {1, 2, 3, 4});
    layout.data_before_format = true;
    PcmSound sound;
    ASSERT_EQ(parse(build_wav(layout), sound), WavError::none);
    EXPECT_EQ(sound.frames(), 2u);
}

TEST(WavFormat, EmptySampleDataIsASoundOfNoFrames) {
    PcmSound sound;
    ASSERT_EQ(parse(build_wav(layout_16(1, 22050, {})), sound), WavError::none);
    EXPECT_EQ(sound.frames(), 0u);
}

TEST(WavFormat, AnOddLastChunkMayLackItsPadByte) {
    WavLayout layout;
    layout.bits = 8;
    layout.data = {1, 2, 3};
    std::vector<uint8_t> file = build_wav(layout);
    file.pop_back(); // the pad byte
    uint32_t riff = static_cast<uint32_t>(file.size() - 8);
    std::memcpy(file.data() + 4, &riff, 4);
    PcmSound sound;
    EXPECT_EQ(parse(file, sound), WavError::none);
    EXPECT_EQ(sound.frames(), 3u);
}

struct Malformed {
    const char* name;
    WavLayout layout;
    WavError expected;
};

std::ostream& operator<<(std::ostream& out, const Malformed& m) { return out << m.name; }

class WavMalformed : public testing::TestWithParam<Malformed> {};

TEST_P(WavMalformed, IsRefusedWithItsFault) {
    PcmSound sound;
    EXPECT_EQ(parse(build_wav(GetParam().layout), sound), GetParam().expected);
    EXPECT_TRUE(sound.samples.empty());
    EXPECT_EQ(sound.channels, 0);
}

WavLayout with(void (*change)(WavLayout&)) {
    WavLayout layout = layout_16(1, 22050, {1, 2, 3, 4});
    change(layout);
    return layout;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WavMalformed,
    testing::Values(
        Malformed{"float", with([](WavLayout& s) { s.format_tag = 3; }), WavError::not_pcm},
        Malformed{"extensible", with([](WavLayout& s) { s.format_tag = 0xFFFE; }), WavError::not_pcm},
        Malformed{"no channels", with([](WavLayout& s) { s.channels = 0; }), WavError::bad_channels},
        Malformed{"three channels", with([](WavLayout& s) { s.channels = 3; }), WavError::bad_channels},
        Malformed{"24 bits", with([](WavLayout& s) { s.bits = 24; }), WavError::bad_bits},
        Malformed{"12 bits", with([](WavLayout& s) { s.bits = 12; }), WavError::bad_bits},
        Malformed{"rate 0", with([](WavLayout& s) { s.sample_rate = 0; }), WavError::bad_rate},
        Malformed{"block align", with([](WavLayout& s) { s.block_align = 4; }), WavError::bad_block_align},
        Malformed{"byte rate", with([](WavLayout& s) { s.byte_rate = 22050; }), WavError::bad_block_align},
        Malformed{"short fmt", with([](WavLayout& s) { s.format_bytes = 14; }), WavError::bad_format_chunk},
        Malformed{"no fmt", with([](WavLayout& s) { s.with_format = false; }), WavError::no_format_chunk},
        Malformed{"no data", with([](WavLayout& s) { s.with_data = false; }), WavError::no_data_chunk},
        Malformed{"half frame", with([](WavLayout& s) { s.data.push_back(9); }), WavError::partial_frame},
        Malformed{"half stereo frame", with([](WavLayout& s) { s.channels = 2; s.data.resize(6); }),
                  WavError::partial_frame}));

TEST(WavFormat, HeadersThatAreNotRiffWaveAreRefused) {
    std::vector<uint8_t> good = build_wav(layout_16(1, 22050, {1}));
    for (size_t at : {0u, 1u, 8u, 11u}) {
        std::vector<uint8_t> bad = good;
        bad[at] ^= 0x20;
        PcmSound sound;
        EXPECT_EQ(parse(bad, sound), WavError::not_riff_wave) << "byte " << at;
    }
}

TEST(WavFormat, RiffSizesBeyondTheFileAreTruncation) {
    std::vector<uint8_t> file = build_wav(layout_16(1, 22050, {1, 2}));
    for (uint32_t riff : {static_cast<uint32_t>(file.size() - 7), 0xFFFFFFFFu, 0x7FFFFFFFu}) {
        std::vector<uint8_t> bad = file;
        std::memcpy(bad.data() + 4, &riff, 4);
        PcmSound sound;
        EXPECT_EQ(parse(bad, sound), WavError::truncated) << riff;
    }
}

TEST(WavFormat, ChunkSizesBeyondTheRiffBodyAreTruncation) {
    std::vector<uint8_t> file = build_wav(layout_16(1, 22050, {1, 2}));
    size_t data_size_at = file.size() - 4 - 4; // "data" size word
    for (uint32_t size : {5u, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
        std::vector<uint8_t> bad = file;
        std::memcpy(bad.data() + data_size_at, &size, 4);
        PcmSound sound;
        EXPECT_EQ(parse(bad, sound), WavError::truncated) << size;
    }
}

// Every prefix of a valid file, each ending at an unreadable page: none is
// accepted and none is read past its end (that would fault).
TEST(WavFormat, EveryTruncationIsRefusedWithoutReadingPastTheEnd) {
    WavLayout layout = layout_16(2, 22050, {1, 2, 3, 4, 5, 6});
    layout.extra_chunks = {{"LIST", {1, 2, 3}}};
    std::vector<uint8_t> file = build_wav(layout);
    for (size_t length = 0; length < file.size(); ++length) {
        std::vector<uint8_t> prefix(file.begin(), file.begin() + length);
        PcmSound sound;
        EXPECT_NE(parse(prefix, sound), WavError::none) << "length " << length;
    }
    PcmSound sound;
    EXPECT_EQ(parse(file, sound), WavError::none);
}

// The RIFF size is patched to each prefix length: the header then agrees with
// the file, and the fault is found in the chunks.
TEST(WavFormat, EveryConsistentlyCutFileIsRefusedOrWhole) {
    std::vector<uint8_t> file = build_wav(layout_16(1, 22050, {1, 2, 3}));
    for (size_t length = 12; length < file.size(); ++length) {
        std::vector<uint8_t> cut(file.begin(), file.begin() + length);
        uint32_t riff = static_cast<uint32_t>(length - 8);
        std::memcpy(cut.data() + 4, &riff, 4);
        PcmSound sound;
        EXPECT_NE(parse(cut, sound), WavError::none) << "length " << length;
    }
}

TEST(WavFormat, NullOrTinyInputIsTruncated) {
    PcmSound sound;
    EXPECT_EQ(parse_wav(nullptr, 100, sound), WavError::truncated);
    EXPECT_EQ(parse({'R', 'I', 'F', 'F'}, sound), WavError::truncated);
}

TEST(WavFormat, EncodedFilesParseBack) {
    std::vector<int16_t> samples = {1, -2, 300, -400, 32767, -32768};
    std::vector<uint8_t> file = audrel::encode_wav16(44100, 2, samples);
    ASSERT_EQ(file.size(), 44u + samples.size() * 2);
    PcmSound sound;
    ASSERT_EQ(parse(file, sound), WavError::none);
    EXPECT_EQ(sound.sample_rate, 44100u);
    EXPECT_EQ(sound.channels, 2);
    EXPECT_EQ(sound.samples, samples);
}

TEST(WavFormat, EveryFaultHasASentence) {
    for (int e = static_cast<int>(WavError::none); e <= static_cast<int>(WavError::partial_frame); ++e) {
        std::string text = audrel::describe(static_cast<WavError>(e));
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '.');
    }
}
