#include "wav_format.h"

#include <cstring>

namespace audrel {
namespace {

constexpr size_t chunk_header_bytes = 8;
constexpr size_t riff_header_bytes = 12; // "RIFF", size, "WAVE"
constexpr size_t pcm_format_bytes = 16;
constexpr uint16_t format_tag_pcm = 1;

uint16_t read_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t read_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
bool tag_is(const uint8_t* p, const char (&tag)[5]) { return std::memcmp(p, tag, 4) == 0; }

void put_u16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}
void put_tag(std::vector<uint8_t>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

// A chunk's body, as an offset and length inside the file.
struct Span {
    size_t offset = 0;
    size_t length = 0;
    bool found = false;
};

struct Chunks {
    Span format;
    Span data;
};

// Walks the chunks of the RIFF body [riff_header_bytes, end) and keeps the
// first "fmt " and "data". Every chunk must lie wholly inside the body; the
// pad byte after an odd-sized chunk may be missing at the very end.
WavError find_chunks(const uint8_t* bytes, size_t end, Chunks& chunks) {
    size_t offset = riff_header_bytes;
    while (end - offset >= chunk_header_bytes) {
        const uint8_t* header = bytes + offset;
        size_t length = read_u32(header + 4);
        size_t body = offset + chunk_header_bytes;
        if (length > end - body) return WavError::truncated;
        Span span{body, length, true};
        if (tag_is(header, "fmt ") && !chunks.format.found) chunks.format = span;
        if (tag_is(header, "data") && !chunks.data.found) chunks.data = span;
        size_t padded = length + (length & 1);
        if (padded > end - body) break;
        offset = body + padded;
    }
    return WavError::none;
}

struct Format {
    uint16_t channels;
    uint32_t sample_rate;
    uint16_t bits_per_sample;
};

WavError check_format(const uint8_t* fmt, size_t length, Format& format) {
    if (length < pcm_format_bytes) return WavError::bad_format_chunk;
    if (read_u16(fmt) != format_tag_pcm) return WavError::not_pcm;
    format.channels = read_u16(fmt + 2);
    format.sample_rate = read_u32(fmt + 4);
    uint32_t byte_rate = read_u32(fmt + 8);
    uint16_t block_align = read_u16(fmt + 12);
    format.bits_per_sample = read_u16(fmt + 14);
    if (format.channels != 1 && format.channels != 2) return WavError::bad_channels;
    if (format.bits_per_sample != 8 && format.bits_per_sample != 16) return WavError::bad_bits;
    if (format.sample_rate == 0) return WavError::bad_rate;
    uint32_t frame_bytes = format.channels * (format.bits_per_sample / 8u);
    if (block_align != frame_bytes) return WavError::bad_block_align;
    if (static_cast<uint64_t>(byte_rate) != static_cast<uint64_t>(format.sample_rate) * frame_bytes)
        return WavError::bad_block_align;
    return WavError::none;
}

void decode_samples(const uint8_t* data, size_t length, uint16_t bits, std::vector<int16_t>& samples) {
    if (bits == 8) {
        samples.resize(length);
        for (size_t i = 0; i < length; ++i) samples[i] = static_cast<int16_t>((data[i] - 128) * 256);
        return;
    }
    samples.resize(length / 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(read_u16(data + 2 * i));
}

} // namespace

const char* describe(WavError error) {
    switch (error) {
    case WavError::none: return "The file is a valid PCM WAVE file.";
    case WavError::truncated: return "The file is shorter than its RIFF headers say.";
    case WavError::not_riff_wave: return "The file is not a RIFF WAVE file.";
    case WavError::no_format_chunk: return "The WAVE file has no \"fmt \" chunk.";
    case WavError::bad_format_chunk: return "The WAVE file's \"fmt \" chunk is shorter than 16 bytes.";
    case WavError::not_pcm: return "The WAVE file is not uncompressed PCM (format tag 1).";
    case WavError::bad_channels: return "The WAVE file is neither mono nor stereo.";
    case WavError::bad_bits: return "The WAVE file's samples are neither 8 nor 16 bits.";
    case WavError::bad_rate: return "The WAVE file's sample rate is 0.";
    case WavError::bad_block_align: return "The WAVE file's block align or byte rate disagrees with its format.";
    case WavError::no_data_chunk: return "The WAVE file has no \"data\" chunk.";
    case WavError::partial_frame: return "The WAVE file's sample data ends inside a frame.";
    }
    return "The WAVE file is malformed.";
}

WavError parse_wav(const uint8_t* bytes, size_t size, PcmSound& out) {
    out = PcmSound{};
    if (bytes == nullptr || size < riff_header_bytes) return WavError::truncated;
    if (!tag_is(bytes, "RIFF") || !tag_is(bytes + 8, "WAVE")) return WavError::not_riff_wave;
    uint32_t riff_length = read_u32(bytes + 4);
    if (riff_length < 4 || riff_length > size - chunk_header_bytes) return WavError::truncated;
    size_t end = chunk_header_bytes + static_cast<size_t>(riff_length);

    Chunks chunks;
    if (WavError error = find_chunks(bytes, end, chunks); error != WavError::none) return error;
    if (!chunks.format.found) return WavError::no_format_chunk;
    Format format{};
    if (WavError error = check_format(bytes + chunks.format.offset, chunks.format.length, format);
        error != WavError::none)
        return error;
    if (!chunks.data.found) return WavError::no_data_chunk;
    size_t frame_bytes = format.channels * (format.bits_per_sample / 8u);
    if (chunks.data.length % frame_bytes != 0) return WavError::partial_frame;

    out.sample_rate = format.sample_rate;
    out.channels = format.channels;
    out.bits_per_sample = format.bits_per_sample;
    decode_samples(bytes + chunks.data.offset, chunks.data.length, format.bits_per_sample, out.samples);
    return WavError::none;
}

std::vector<uint8_t> encode_wav16(uint32_t sample_rate, uint16_t channels, const std::vector<int16_t>& samples) {
    constexpr uint64_t header_bytes = 44;
    uint64_t data_bytes = static_cast<uint64_t>(samples.size()) * 2;
    if (header_bytes - chunk_header_bytes + data_bytes > 0xFFFFFFFFu) return {};
    uint16_t block_align = static_cast<uint16_t>(channels * 2);
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(header_bytes + data_bytes));
    put_tag(out, "RIFF");
    put_u32(out, static_cast<uint32_t>(header_bytes - chunk_header_bytes + data_bytes));
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put_u32(out, pcm_format_bytes);
    put_u16(out, format_tag_pcm);
    put_u16(out, channels);
    put_u32(out, sample_rate);
    put_u32(out, sample_rate * block_align);
    put_u16(out, block_align);
    put_u16(out, 16);
    put_tag(out, "data");
    put_u32(out, static_cast<uint32_t>(data_bytes));
    for (int16_t sample : samples) put_u16(out, static_cast<uint16_t>(sample));
    return out;
}

} // namespace audrel
