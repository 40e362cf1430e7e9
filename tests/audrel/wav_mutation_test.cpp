// A bounded mutation loop over the good sound files the project ships: every
// mutant is parsed from a buffer that ends at an unreadable page, so a read
// past the file's end faults. A mutant is refused or parses into a sound that
// agrees with itself; nothing crashes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audrel/wav_format.h"
#include "tests/audrel/wav_fixtures.h"

namespace {

// Deterministic, so a failing mutant can be replayed from its number.
class XorShift {
public:
    explicit XorShift(uint32_t seed) : state_(seed ? seed : 1) {}
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    uint32_t below(uint32_t n) { return n == 0 ? 0 : next() % n; }

private:
    uint32_t state_;
};

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put32(std::vector<uint8_t>& file, size_t at, uint32_t value) {
    for (int i = 0; i < 4 && at + i < file.size(); ++i) file[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The header fields that decide how far the parser reads.
constexpr size_t size_fields[] = {4, 16, 20, 22, 24, 28, 32, 34, 40};
constexpr uint32_t extreme_values[] = {0, 1, 2, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE, 0x10000};

std::vector<uint8_t> mutate(std::vector<uint8_t> file, XorShift& random) {
    switch (random.below(6)) {
    case 0: // flip one bit
        file[random.below(static_cast<uint32_t>(file.size()))] ^= static_cast<uint8_t>(1u << random.below(8));
        break;
    case 1: // a header field to an extreme value
        put32(file, size_fields[random.below(std::size(size_fields))], extreme_values[random.below(std::size(extreme_values))]);
        break;
    case 2: // a header field off by a little
        put32(file, size_fields[random.below(std::size(size_fields))], file.size() + random.below(9) - 4);
        break;
    case 3: // cut the file short
        file.resize(random.below(static_cast<uint32_t>(file.size())));
        break;
    case 4: // random bytes over a stretch of the headers
        for (uint32_t i = 0, n = 1 + random.below(16), at = random.below(64); i < n && at + i < file.size(); ++i)
            file[at + i] = static_cast<uint8_t>(random.next());
        break;
    default: // remove a stretch, moving what follows
        if (file.size() > 8) {
            size_t at = random.below(static_cast<uint32_t>(file.size() - 4));
            file.erase(file.begin() + at, file.begin() + at + 1 + random.below(4));
        }
        break;
    }
    return file;
}

struct Tally {
    int refused = 0;
    int accepted = 0;
};

void check_mutants(const std::string& path, int count, uint32_t seed, Tally& tally) {
    std::vector<uint8_t> good = read_file(path);
    ASSERT_GT(good.size(), 44u) << path << " is missing or empty";
    XorShift random(seed);
    for (int n = 0; n < count; ++n) {
        std::vector<uint8_t> mutant = mutate(good, random);
        fixtures::GuardedBytes guarded(mutant);
        audrel::PcmSound sound;
        audrel::WavError error = audrel::parse_wav(guarded.data(), guarded.size(), sound);
        if (error != audrel::WavError::none) {
            ++tally.refused;
            EXPECT_TRUE(sound.samples.empty()) << path << " mutant " << n;
            continue;
        }
        ++tally.accepted;
        EXPECT_TRUE(sound.channels == 1 || sound.channels == 2) << path << " mutant " << n;
        EXPECT_GT(sound.sample_rate, 0u) << path << " mutant " << n;
        EXPECT_EQ(sound.samples.size() % sound.channels, 0u) << path << " mutant " << n;
        EXPECT_LE(sound.samples.size(), mutant.size()) << path << " mutant " << n;
    }
}

TEST(WavMutation, MutantsOfTheShippedSoundsAreRefusedOrSound) {
    const std::string root = AUDREL_SOUND_SOURCES;
    std::vector<std::string> files;
    for (const char* name : {"sound_outer_a", "sound_outer_b", "sound_outer_c", "sound_outer_d"})
        files.push_back(root + "/sounds/" + name + ".wav");
    for (int k = 1; k <= 16; ++k) files.push_back(root + "/demo_sounds/kvt" + std::to_string(k) + ".wav");

    Tally tally;
    uint32_t seed = 20261220;
    for (const auto& file : files) check_mutants(file, 500, seed++, tally);
    std::printf("%zu files, %d mutants: %d refused, %d parsed\n", files.size(), tally.refused + tally.accepted,
                tally.refused, tally.accepted);
    EXPECT_GT(tally.refused, 0);
}

} // namespace
