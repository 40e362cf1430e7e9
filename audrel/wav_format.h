// RIFF WAVE files of uncompressed PCM: a bounded parser for the formats the
// library plays (8 or 16 bits, mono or stereo, any rate) and a writer for its
// mixed output. Pure logic: no files, no Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace audrel {

// A decoded sound: interleaved 16-bit samples (8-bit data is widened).
struct PcmSound {
    uint32_t sample_rate = 0;
    uint16_t channels = 0;        // 1 or 2
    uint16_t bits_per_sample = 0; // of the file: 8 or 16
    std::vector<int16_t> samples; // frames() * channels values

    size_t frames() const { return channels == 0 ? 0 : samples.size() / channels; }
};

enum class WavError {
    none,
    truncated,        // shorter than its headers or chunk sizes say
    not_riff_wave,    // no "RIFF" ... "WAVE" header
    no_format_chunk,
    bad_format_chunk, // "fmt " shorter than 16 bytes
    not_pcm,          // format tag other than 1 (uncompressed PCM)
    bad_channels,     // not 1 or 2
    bad_bits,         // not 8 or 16
    bad_rate,         // 0 samples per second
    bad_block_align,  // block align or byte rate disagree with the format
    no_data_chunk,
    partial_frame,    // sample data not a whole number of frames
};

// One sentence naming the fault, for messages.
const char* describe(WavError error);

// Parses `size` bytes at `bytes`. Reads nothing outside them. On success
// fills `out` and returns WavError::none; on failure leaves `out` empty.
WavError parse_wav(const uint8_t* bytes, size_t size, PcmSound& out);

// A complete 16-bit PCM WAVE file of `samples` (interleaved). Returns an
// empty vector when the data would not fit a RIFF file's 32-bit sizes.
std::vector<uint8_t> encode_wav16(uint32_t sample_rate, uint16_t channels, const std::vector<int16_t>& samples);

} // namespace audrel
