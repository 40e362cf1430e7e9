// The bench's hold on the substitute sound library, when the loaded module
// uses it. Audrel.dll is never linked: it is found among the modules the
// gauge module brought in, and its control interface is looked up by
// ordinal, so the bench works the same for modules without sound.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audrel/audrel_control.h"

namespace gaugebench {

// The host draws this many frames per second; the mix clock follows it.
constexpr uint32_t host_frames_per_second = 18;

class AudrelLink {
public:
    // Audrel's control interface when Audrel.dll is loaded in this process;
    // empty when it is not. Throws bench::Error when it is loaded but lacks
    // a control operation.
    static std::optional<AudrelLink> find();

    // Relative sound paths are looked up in `folder` (a Windows path); false
    // when the library cannot take a path that long.
    bool set_sound_folder(const std::string& folder) const;
    void start_recording() const;
    // The sounds loaded and not freed since recording started.
    uint32_t sounds_loaded() const;
    // The paths of the loads that failed, each once, in the order they failed.
    std::vector<std::string> failed_loads() const;
    // Moves the mix clock on by `frames` host frames. The clock keeps whole
    // milliseconds without drift: after n frames it stands at n * 1000 / 18 ms.
    void advance_frames(uint64_t frames);
    std::vector<std::string> recorded_calls() const;
    // Forgets the calls recorded so far (a long session reads and clears them).
    void clear_recorded_calls() const;
    // Writes everything mixed so far; false when the file could not be written.
    bool write_mix(const std::string& path) const;
    uint32_t mixed_frames() const;

private:
    using SetSoundFolder = int32_t(__stdcall*)(const char*);
    using RecordedCall = int32_t(__stdcall*)(uint32_t, AudrelCallRecord*);
    using SetRecording = void(__stdcall*)(int32_t);
    using CallCount = uint32_t(__stdcall*)();
    using CallText = uint32_t(__stdcall*)(uint32_t, char*, uint32_t);
    using ClearCalls = void(__stdcall*)();
    using AdvanceMs = void(__stdcall*)(uint32_t);
    using WriteMix = int32_t(__stdcall*)(const char*);
    using MixedFrames = uint32_t(__stdcall*)();

    std::vector<AudrelCallRecord> recorded() const;

    SetSoundFolder set_sound_folder_ = nullptr;
    RecordedCall recorded_call_ = nullptr;
    SetRecording set_recording_ = nullptr;
    CallCount call_count_ = nullptr;
    CallText call_text_ = nullptr;
    ClearCalls clear_calls_ = nullptr;
    AdvanceMs advance_ms_ = nullptr;
    WriteMix write_mix_ = nullptr;
    MixedFrames mixed_frames_ = nullptr;
    uint64_t frames_ = 0;
};

} // namespace gaugebench
