// Audrel.dll, the substitute sound library: loads PCM WAVE files, keeps the
// sounds that the gauge holds handles to, plays them as voices of a mixer
// that the bench's clock drives, and records every call for the bench.
//
// A handle is a number handed out once per successful load and never 0;
// every other value holds no sound. Handles are not reused while a sound holds
// them, and numbers keep counting across audrel_reset, so a handle word left
// over from before a reset holds no sound.
//
// Choices the gauge leaves to the library:
// - sound_load into a word that already holds a sound first releases that
//   sound (its voice stops), so a reload without sound_free leaks nothing;
//   the word then holds the new sound, or no sound when the load fails.
// - sound_play on a sound that is playing lets it play on from where it is
//   and takes the new repeat flag: a one-shot asked for on every update plays
//   through, then starts again on the next request after its end.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "audrel_control.h"
#include "gauges/sound/sound_library.h"
#include "mixer.h"
#include "sound_paths.h"
#include "wav_format.h"

namespace {

using audrel::Mixer;
using audrel::PcmSound;

// Larger files are refused unread.
constexpr size_t max_sound_file_bytes = size_t{64} << 20;

struct LoadedSound {
    std::shared_ptr<const PcmSound> pcm;
    std::string path; // as the caller gave it
};

struct Library {
    std::map<uint32_t, LoadedSound> sounds;
    uint32_t last_handle = 0;
    Mixer mixer;
    std::string sound_folder; // "" = the calling module's folder
    bool recording = false;
    std::vector<AudrelCallRecord> calls;
    std::map<std::string, uint32_t> load_faults;
    std::map<std::string, uint32_t> play_faults;
    std::map<std::string, std::pair<int32_t, uint32_t>> load_results; // result, count
};

Library& library() {
    static Library instance;
    return instance;
}

const LoadedSound* find_sound(uint32_t handle) {
    auto found = library().sounds.find(handle);
    return found == library().sounds.end() ? nullptr : &found->second;
}

std::string path_of(uint32_t handle) {
    const LoadedSound* sound = find_sound(handle);
    return sound == nullptr ? std::string() : sound->path;
}

uint32_t next_handle() {
    Library& lib = library();
    do {
        ++lib.last_handle;
    } while (lib.last_handle == 0 || lib.sounds.count(lib.last_handle) != 0);
    return lib.last_handle;
}

// Stops and forgets the sound that `handle` holds; false when it holds none.
bool release_sound(uint32_t handle) {
    library().mixer.stop(handle);
    return library().sounds.erase(handle) != 0;
}

// Takes one use of a fault counted for `path`; true when the call is to fail.
bool take_fault(std::map<std::string, uint32_t>& faults, const std::string& path) {
    auto found = faults.find(path);
    if (found == faults.end()) return false;
    if (found->second != AUDREL_ALWAYS && --found->second == 0) faults.erase(found);
    return true;
}

// The result a successful load of `path` reports: 1 unless a test set another.
int32_t loaded_result(const std::string& path) {
    auto& results = library().load_results;
    auto found = results.find(path);
    if (found == results.end()) return 1;
    int32_t result = found->second.first;
    if (found->second.second != AUDREL_ALWAYS && --found->second.second == 0) results.erase(found);
    return result;
}

void record(uint32_t operation, const uint32_t* handle_word, uint32_t handle, int32_t repeat, int32_t result,
            const std::string& path) {
    Library& lib = library();
    if (!lib.recording) return;
    AudrelCallRecord call{};
    call.operation = operation;
    call.handle_word_address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle_word));
    call.handle = handle;
    call.repeat = repeat;
    call.result = result;
    std::snprintf(call.path, sizeof call.path, "%s", path.c_str());
    lib.calls.push_back(call);
}

// The folder of the module that contains `address`, or "" when unknown.
std::string module_folder(const void* address) {
    HMODULE module = nullptr;
    DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (!GetModuleHandleExA(flags, static_cast<LPCSTR>(address), &module)) return {};
    char name[MAX_PATH];
    DWORD length = GetModuleFileNameA(module, name, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return audrel::folder_of(std::string(name, length));
}

// The whole file, or false when it cannot be opened, read or is too large.
bool read_file(const std::string& path, std::vector<uint8_t>& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart >= 0 &&
              static_cast<unsigned long long>(size.QuadPart) <= max_sound_file_bytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD done = 0;
        ok = bytes.empty() || (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
                               done == bytes.size());
    }
    CloseHandle(file);
    return ok;
}

// Loads and decodes the sound file `relative`, resolved against the sound
// folder (or `caller`'s module folder); null when that fails.
std::shared_ptr<const PcmSound> load_pcm(const std::string& relative, const void* caller) {
    std::string folder = library().sound_folder.empty() ? module_folder(caller) : library().sound_folder;
    if (folder.empty()) return nullptr;
    std::optional<std::string> file = audrel::resolve_sound_path(folder, relative);
    std::vector<uint8_t> bytes;
    if (!file || !read_file(*file, bytes)) return nullptr;
    auto pcm = std::make_shared<PcmSound>();
    if (audrel::parse_wav(bytes.data(), bytes.size(), *pcm) != audrel::WavError::none) return nullptr;
    return pcm;
}

int32_t load(uint32_t* handle_word, const char* path, const void* caller) {
    if (handle_word == nullptr) return 0;
    release_sound(*handle_word);
    *handle_word = 0;
    if (path == nullptr || take_fault(library().load_faults, path)) return 0;
    std::shared_ptr<const PcmSound> pcm = load_pcm(path, caller);
    if (!pcm) return 0;
    uint32_t handle = next_handle();
    library().sounds[handle] = LoadedSound{std::move(pcm), path};
    *handle_word = handle;
    return loaded_result(path);
}

int32_t play(uint32_t handle, int32_t repeat) {
    const LoadedSound* sound = find_sound(handle);
    if (sound == nullptr || take_fault(library().play_faults, sound->path)) return 0;
    library().mixer.play(handle, sound->pcm, repeat != 0);
    return 1;
}

std::string call_text(const AudrelCallRecord& call) {
    char text[AUDREL_PATH_CHARS + 96];
    switch (call.operation) {
    case AUDREL_OP_LOAD:
        std::snprintf(text, sizeof text, "load \"%s\" -> %ld handle %lu", call.path, static_cast<long>(call.result),
                      static_cast<unsigned long>(call.handle));
        break;
    case AUDREL_OP_PLAY:
        std::snprintf(text, sizeof text, "play %lu \"%s\" repeat %ld -> %ld", static_cast<unsigned long>(call.handle),
                      call.path, static_cast<long>(call.repeat), static_cast<long>(call.result));
        break;
    default:
        std::snprintf(text, sizeof text, "%s %lu \"%s\" -> %ld", call.operation == AUDREL_OP_STOP ? "stop" : "free",
                      static_cast<unsigned long>(call.handle), call.path, static_cast<long>(call.result));
        break;
    }
    return text;
}

// Runs `body`; an allocation failure inside it gives `failed` instead of
// escaping into the caller, which cannot handle C++ exceptions.
template <class Body, class Result>
Result guarded(Body body, Result failed) {
    try {
        return body();
    } catch (...) {
        return failed;
    }
}

} // namespace

extern "C" {

int32_t __stdcall sound_load(uint32_t* handle_word, const char* path) {
    const void* caller = __builtin_return_address(0);
    return guarded(
        [&] {
            int32_t result = load(handle_word, path, caller);
            record(AUDREL_OP_LOAD, handle_word, handle_word ? *handle_word : 0, 0, result, path ? path : "");
            return result;
        },
        int32_t{0});
}

int32_t __stdcall sound_play(uint32_t handle, int32_t repeat) {
    return guarded(
        [&] {
            int32_t result = play(handle, repeat);
            record(AUDREL_OP_PLAY, nullptr, handle, repeat, result, path_of(handle));
            return result;
        },
        int32_t{0});
}

int32_t __stdcall sound_stop(uint32_t handle) {
    return guarded(
        [&] {
            int32_t result = find_sound(handle) != nullptr ? 1 : 0;
            library().mixer.stop(handle);
            record(AUDREL_OP_STOP, nullptr, handle, 0, result, path_of(handle));
            return result;
        },
        int32_t{0});
}

int32_t __stdcall sound_free(uint32_t* handle_word) {
    return guarded(
        [&] {
            uint32_t handle = handle_word ? *handle_word : 0;
            std::string path = path_of(handle);
            int32_t result = handle_word != nullptr && release_sound(handle) ? 1 : 0;
            if (result == 1) *handle_word = 0;
            record(AUDREL_OP_FREE, handle_word, handle, 0, result, path);
            return result;
        },
        int32_t{0});
}

int32_t __stdcall audrel_set_sound_folder(const char* folder) {
    std::string text = folder == nullptr ? std::string() : std::string(folder);
    if (text.size() >= AUDREL_PATH_CHARS) return 0;
    library().sound_folder = text;
    return 1;
}

void __stdcall audrel_set_recording(int32_t on) { library().recording = on != 0; }

uint32_t __stdcall audrel_recorded_call_count() { return static_cast<uint32_t>(library().calls.size()); }

int32_t __stdcall audrel_recorded_call(uint32_t index, AudrelCallRecord* out) {
    if (out == nullptr || index >= library().calls.size()) return 0;
    *out = library().calls[index];
    return 1;
}

uint32_t __stdcall audrel_recorded_call_text(uint32_t index, char* buffer, uint32_t capacity) {
    if (index >= library().calls.size()) {
        if (buffer != nullptr && capacity > 0) buffer[0] = '\0';
        return 0;
    }
    std::string text = call_text(library().calls[index]);
    if (buffer != nullptr && capacity > 0) {
        size_t kept = text.size() < capacity - 1 ? text.size() : capacity - 1;
        std::memcpy(buffer, text.data(), kept);
        buffer[kept] = '\0';
    }
    return static_cast<uint32_t>(text.size());
}

void __stdcall audrel_clear_recorded_calls() { library().calls.clear(); }

void __stdcall audrel_advance_ms(uint32_t milliseconds) {
    guarded(
        [&] {
            library().mixer.advance_ms(milliseconds);
            return 0;
        },
        0);
}

int32_t __stdcall audrel_write_mix(const char* path) {
    if (path == nullptr) return 0;
    return guarded(
        [&] {
            std::vector<uint8_t> file = audrel::encode_wav16(Mixer::output_rate, Mixer::output_channels,
                                                             library().mixer.output());
            if (file.empty()) return int32_t{0};
            std::FILE* out = std::fopen(path, "wb");
            if (out == nullptr) return int32_t{0};
            bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
            bool closed = std::fclose(out) == 0;
            return written && closed ? int32_t{1} : int32_t{0};
        },
        int32_t{0});
}

uint32_t __stdcall audrel_mixed_frames() { return static_cast<uint32_t>(library().mixer.mixed_frames()); }

uint32_t __stdcall audrel_playing_count() { return static_cast<uint32_t>(library().mixer.playing_count()); }

void __stdcall audrel_fail_loads(const char* path, uint32_t count) {
    if (path == nullptr) return;
    if (count == 0)
        library().load_faults.erase(path);
    else
        library().load_faults[path] = count;
}

void __stdcall audrel_fail_plays(const char* path, uint32_t count) {
    if (path == nullptr) return;
    if (count == 0)
        library().play_faults.erase(path);
    else
        library().play_faults[path] = count;
}

void __stdcall audrel_set_load_result(const char* path, int32_t result, uint32_t count) {
    if (path == nullptr) return;
    if (count == 0)
        library().load_results.erase(path);
    else
        library().load_results[path] = {result, count};
}

void __stdcall audrel_clear_faults() {
    library().load_faults.clear();
    library().play_faults.clear();
    library().load_results.clear();
}

void __stdcall audrel_reset() {
    Library& lib = library();
    lib.sounds.clear();
    lib.mixer.reset();
    lib.sound_folder.clear();
    lib.recording = false;
    lib.calls.clear();
    audrel_clear_faults();
}

} // extern "C"
