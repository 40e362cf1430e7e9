#include "bench/scenario/audrel_link.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "bench/tool/error.h"

namespace gaugebench {

namespace {

template <class Function>
void look_up(HMODULE library, AUDREL_CONTROL_ORDINAL ordinal, Function& function) {
    FARPROC found = GetProcAddress(library, MAKEINTRESOURCEA(ordinal));
    if (!found) {
        throw bench::Error("Audrel.dll is loaded but has no control operation at ordinal " + std::to_string(ordinal) +
                           "; the bench records no sound calls and mixes no sound");
    }
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(found));
}

uint64_t clock_ms(uint64_t frames) { return frames * 1000 / host_frames_per_second; }

} // namespace

std::optional<AudrelLink> AudrelLink::find() {
    HMODULE library = GetModuleHandleA("Audrel.dll");
    if (!library) return std::nullopt;
    AudrelLink link;
    look_up(library, AUDREL_ORDINAL_SET_SOUND_FOLDER, link.set_sound_folder_);
    look_up(library, AUDREL_ORDINAL_RECORDED_CALL, link.recorded_call_);
    look_up(library, AUDREL_ORDINAL_SET_RECORDING, link.set_recording_);
    look_up(library, AUDREL_ORDINAL_RECORDED_CALL_COUNT, link.call_count_);
    look_up(library, AUDREL_ORDINAL_RECORDED_CALL_TEXT, link.call_text_);
    look_up(library, AUDREL_ORDINAL_CLEAR_RECORDED_CALLS, link.clear_calls_);
    look_up(library, AUDREL_ORDINAL_ADVANCE_MS, link.advance_ms_);
    look_up(library, AUDREL_ORDINAL_WRITE_MIX, link.write_mix_);
    look_up(library, AUDREL_ORDINAL_MIXED_FRAMES, link.mixed_frames_);
    return link;
}

bool AudrelLink::set_sound_folder(const std::string& folder) const { return set_sound_folder_(folder.c_str()) == 1; }

void AudrelLink::start_recording() const { set_recording_(1); }

std::vector<AudrelCallRecord> AudrelLink::recorded() const {
    std::vector<AudrelCallRecord> calls(call_count_());
    for (uint32_t i = 0; i < calls.size(); ++i) {
        if (!recorded_call_(i, &calls[i])) calls.resize(i);
    }
    return calls;
}

uint32_t AudrelLink::sounds_loaded() const {
    uint32_t loaded = 0;
    for (const AudrelCallRecord& call : recorded()) {
        if (call.operation == AUDREL_OP_LOAD && call.result != 0) ++loaded;
        if (call.operation == AUDREL_OP_FREE && call.path[0] != '\0' && loaded > 0) --loaded;
    }
    return loaded;
}

std::vector<std::string> AudrelLink::failed_loads() const {
    std::vector<std::string> paths;
    for (const AudrelCallRecord& call : recorded()) {
        if (call.operation != AUDREL_OP_LOAD || call.result != 0) continue;
        std::string path(call.path, strnlen(call.path, sizeof call.path));
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
    }
    return paths;
}

void AudrelLink::advance_frames(uint64_t frames) {
    uint64_t before = clock_ms(frames_);
    frames_ += frames;
    uint64_t step = clock_ms(frames_) - before;
    while (step > 0) {
        uint32_t part = step > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<uint32_t>(step);
        advance_ms_(part);
        step -= part;
    }
}

std::vector<std::string> AudrelLink::recorded_calls() const {
    std::vector<std::string> calls;
    uint32_t count = call_count_();
    for (uint32_t i = 0; i < count; ++i) {
        std::string text(512, '\0');
        uint32_t length = call_text_(i, text.data(), static_cast<uint32_t>(text.size()));
        if (length >= text.size()) {
            text.assign(length + 1, '\0');
            length = call_text_(i, text.data(), static_cast<uint32_t>(text.size()));
        }
        text.resize(length < text.size() ? length : text.size() - 1);
        calls.push_back(text);
    }
    return calls;
}

void AudrelLink::clear_recorded_calls() const { clear_calls_(); }

bool AudrelLink::write_mix(const std::string& path) const { return write_mix_(path.c_str()) == 1; }

uint32_t AudrelLink::mixed_frames() const { return mixed_frames_(); }

} // namespace gaugebench
