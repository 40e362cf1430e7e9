// Mixes the playing voices into one 44100 Hz 16-bit stereo output, advanced
// by a clock in milliseconds. Pure logic: no files, no Windows, no threads.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "wav_format.h"

namespace audrel {

class Mixer {
public:
    static constexpr uint32_t output_rate = 44100;
    static constexpr uint16_t output_channels = 2;
    // The output keeps the first ten minutes; later frames are mixed (voices
    // move on and end as usual) but not kept, so a long session cannot
    // exhaust a 32-bit address space.
    static constexpr uint64_t max_output_frames = uint64_t{10} * 60 * output_rate;

    // Sounds hold fewer than 2^28 frames (the library reads files of at most
    // 64 MiB), so positions in 32.32 fixed point never overflow.
    //
    // Starts `sound` as voice `voice_id`. A voice that is already playing
    // keeps its place in the sound and only takes the new repeat flag.
    // A repeating voice starts again from the beginning at its end; any other
    // voice ends there.
    void play(uint32_t voice_id, std::shared_ptr<const PcmSound> sound, bool repeat);
    // Ends the voice; false when it was not playing.
    bool stop(uint32_t voice_id);
    bool playing(uint32_t voice_id) const;
    size_t playing_count() const { return voices_.size(); }

    // Moves the clock on and mixes the output frames that fall in that time:
    // after a total of t milliseconds, exactly floor(t * 44100 / 1000) frames.
    void advance_ms(uint32_t milliseconds);
    // Interleaved left/right samples mixed so far.
    const std::vector<int16_t>& output() const { return output_; }
    uint64_t mixed_frames() const { return output_.size() / output_channels; }

    // No voices, no output, clock at 0.
    void reset();

private:
    struct Voice {
        std::shared_ptr<const PcmSound> sound;
        bool repeat = false;
        // Position in source frames, as a 32.32 fixed-point number.
        uint64_t position = 0;
        uint64_t step = 0; // source frames per output frame, 32.32
    };

    void mix_frames(uint64_t frames);
    // Moves the voices on by frames that are not kept.
    void skip_frames(uint64_t frames);
    static bool skip_voice(Voice& voice, uint64_t frames);
    // Adds one output frame of `voice` to `left`/`right`; false when the voice ended.
    static bool mix_voice_frame(Voice& voice, int32_t& left, int32_t& right);

    std::map<uint32_t, Voice> voices_;
    std::vector<int16_t> output_;
    uint64_t clock_ms_ = 0;
};

} // namespace audrel
