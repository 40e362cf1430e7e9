#include "mixer.h"

#include <algorithm>

namespace audrel {
namespace {

constexpr int fraction_bits = 32;
constexpr uint64_t fraction_mask = (uint64_t{1} << fraction_bits) - 1;

int16_t clamp16(int32_t value) { return static_cast<int16_t>(std::clamp<int32_t>(value, -32768, 32767)); }

// The sample of `channel` at source frame `frame`: a mono sound feeds both
// channels.
int32_t sample_at(const PcmSound& sound, size_t frame, int channel) {
    int source_channel = sound.channels == 1 ? 0 : channel;
    return sound.samples[frame * sound.channels + source_channel];
}

} // namespace

void Mixer::play(uint32_t voice_id, std::shared_ptr<const PcmSound> sound, bool repeat) {
    auto found = voices_.find(voice_id);
    if (found != voices_.end()) {
        found->second.repeat = repeat;
        return;
    }
    if (!sound || sound->frames() == 0) return;
    Voice voice;
    voice.step = (static_cast<uint64_t>(sound->sample_rate) << fraction_bits) / output_rate;
    voice.sound = std::move(sound);
    voice.repeat = repeat;
    voices_.emplace(voice_id, std::move(voice));
}

bool Mixer::stop(uint32_t voice_id) { return voices_.erase(voice_id) != 0; }

bool Mixer::playing(uint32_t voice_id) const { return voices_.count(voice_id) != 0; }

void Mixer::advance_ms(uint32_t milliseconds) {
    uint64_t before = clock_ms_ * output_rate / 1000;
    clock_ms_ += milliseconds;
    uint64_t after = clock_ms_ * output_rate / 1000;
    mix_frames(after - before);
}

void Mixer::reset() {
    voices_.clear();
    output_.clear();
    output_.shrink_to_fit();
    clock_ms_ = 0;
}

// Linear interpolation between the two source frames around the position;
// past the last frame a repeating voice reads from its start.
bool Mixer::mix_voice_frame(Voice& voice, int32_t& left, int32_t& right) {
    const PcmSound& sound = *voice.sound;
    uint64_t frames = sound.frames();
    uint64_t whole = voice.position >> fraction_bits;
    if (whole >= frames) {
        if (!voice.repeat) return false;
        whole %= frames;
        voice.position = (whole << fraction_bits) | (voice.position & fraction_mask);
    }
    uint64_t next = whole + 1;
    bool has_next = next < frames || voice.repeat;
    next %= frames;
    int64_t weight = static_cast<int64_t>(voice.position & fraction_mask) >> 16; // 0..65535
    for (int channel = 0; channel < 2; ++channel) {
        int64_t a = sample_at(sound, static_cast<size_t>(whole), channel);
        int64_t b = has_next ? sample_at(sound, static_cast<size_t>(next), channel) : 0;
        int32_t value = static_cast<int32_t>(a + (((b - a) * weight) >> 16));
        (channel == 0 ? left : right) += value;
    }
    voice.position += voice.step;
    return true;
}

void Mixer::mix_frames(uint64_t frames) {
    uint64_t kept = std::min(frames, max_output_frames - mixed_frames());
    output_.reserve(output_.size() + static_cast<size_t>(kept) * output_channels);
    for (uint64_t i = 0; i < kept; ++i) {
        int32_t left = 0;
        int32_t right = 0;
        for (auto it = voices_.begin(); it != voices_.end();) {
            if (mix_voice_frame(it->second, left, right))
                ++it;
            else
                it = voices_.erase(it);
        }
        output_.push_back(clamp16(left));
        output_.push_back(clamp16(right));
    }
    skip_frames(frames - kept);
}

void Mixer::skip_frames(uint64_t frames) {
    if (frames == 0) return;
    for (auto it = voices_.begin(); it != voices_.end();) {
        if (skip_voice(it->second, frames))
            ++it;
        else
            it = voices_.erase(it);
    }
}

// Moves the position on in chunks small enough that it cannot overflow: the
// position stays below (frames + 1) << 32 plus one chunk of at most 2^62.
bool Mixer::skip_voice(Voice& voice, uint64_t frames) {
    uint64_t period = static_cast<uint64_t>(voice.sound->frames()) << fraction_bits;
    uint64_t chunk_limit = (uint64_t{1} << 62) / std::max<uint64_t>(voice.step, 1);
    while (frames > 0) {
        uint64_t chunk = std::min(frames, chunk_limit);
        voice.position += voice.step * chunk;
        frames -= chunk;
        if (voice.position >= period) {
            if (!voice.repeat) return false;
            voice.position %= period;
        }
    }
    return true;
}

} // namespace audrel
