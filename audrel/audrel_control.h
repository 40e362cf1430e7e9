// The bench's control interface of the substitute sound library Audrel.dll.
// Like the four sound operations (gauges/sound/sound_library.h), these are
// exported by ordinal only (AUDREL_CONTROL_ORDINAL, from 100 on), and are __stdcall. Link against the
// `audrel_import` library, or look them up with GetProcAddress by ordinal.
//
// The library does all its work inside the calls it gets, which come from one
// thread at a time (the host's panel thread): nothing runs in the background
// and nothing is locked. Sound advances only when the bench calls audrel_advance_ms,
// which mixes every playing voice into the output at 44100 Hz, 16-bit stereo.
//
// Where sound paths are resolved: a relative path given to sound_load is
// looked up in the sound folder. Unless the bench sets one, that is the folder
// of the module that called sound_load (for the sound gauge, the folder of
// Vostrel.gau), so "Sound\kvt1.wav" is <module folder>\Sound\kvt1.wav.
// Absolute paths, drive letters and ".." are refused: a sound path never
// leaves the sound folder.
#pragma once

#include <cstdint>

// Operation codes of a recorded call: the ordinal of the operation.
enum AUDREL_OPERATION : uint32_t {
    AUDREL_OP_LOAD = 1,
    AUDREL_OP_PLAY = 7,
    AUDREL_OP_STOP = 13,
    AUDREL_OP_FREE = 14,
};

// The ordinal of each control operation below: the one list of them, which
// audrel.def exports and the bench looks up (a test holds the two together).
enum AUDREL_CONTROL_ORDINAL : uint16_t {
    AUDREL_ORDINAL_SET_SOUND_FOLDER = 100,
    AUDREL_ORDINAL_SET_RECORDING = 101,
    AUDREL_ORDINAL_RECORDED_CALL_COUNT = 102,
    AUDREL_ORDINAL_RECORDED_CALL = 103,
    AUDREL_ORDINAL_RECORDED_CALL_TEXT = 104,
    AUDREL_ORDINAL_CLEAR_RECORDED_CALLS = 105,
    AUDREL_ORDINAL_ADVANCE_MS = 106,
    AUDREL_ORDINAL_WRITE_MIX = 107,
    AUDREL_ORDINAL_MIXED_FRAMES = 108,
    AUDREL_ORDINAL_PLAYING_COUNT = 109,
    AUDREL_ORDINAL_FAIL_LOADS = 110,
    AUDREL_ORDINAL_FAIL_PLAYS = 111,
    AUDREL_ORDINAL_CLEAR_FAULTS = 112,
    AUDREL_ORDINAL_RESET = 113,
    AUDREL_ORDINAL_SET_LOAD_RESULT = 114,
};

constexpr uint32_t AUDREL_PATH_CHARS = 260;
// A fault count that never runs out (until audrel_clear_faults or reset).
constexpr uint32_t AUDREL_ALWAYS = 0xFFFFFFFFu;

// One call of a sound operation, as the library saw it.
struct AudrelCallRecord {
    uint32_t operation;           // AUDREL_OPERATION
    uint32_t handle_word_address; // load and free: the word's address; else 0
    // load: the word after the call; play and stop: the argument; free: the
    // word before the call.
    uint32_t handle;
    int32_t repeat;               // play: the argument; else 0
    int32_t result;
    // load: the path argument (cut to fit); play, stop and free: the path
    // from which the handle's sound was loaded, "" when it holds no sound.
    char path[AUDREL_PATH_CHARS];
};

extern "C" {

// Sets the folder against which relative sound paths are
// resolved; NULL or "" restores the default (the calling module's folder).
// Returns 1, or 0 when the folder is too long to take a path (it is unchanged).
int32_t __stdcall audrel_set_sound_folder(const char* folder);

// Starts (1) or stops (0) the recording of sound-operation calls.
void __stdcall audrel_set_recording(int32_t on);
// The number of calls recorded.
uint32_t __stdcall audrel_recorded_call_count();
// Copies recorded call `index` into `*out`; 1, or 0 when there is
// no such call.
int32_t __stdcall audrel_recorded_call(uint32_t index, AudrelCallRecord* out);
// Writes recorded call `index` as one text line (no newline),
// NUL-terminated and cut to `capacity` bytes; returns the uncut length, 0 when
// there is no such call. Example: `play 3 "Sound\kvt1.wav" repeat 0 -> 1`.
uint32_t __stdcall audrel_recorded_call_text(uint32_t index, char* buffer, uint32_t capacity);
// Forgets the recorded calls.
void __stdcall audrel_clear_recorded_calls();

// Moves the mix clock on by `milliseconds`, mixing what plays.
void __stdcall audrel_advance_ms(uint32_t milliseconds);
// Writes everything mixed so far as a 44100 Hz 16-bit stereo PCM
// WAVE file: the first ten minutes of mix time (later time is mixed, so voices
// move on and end, but not kept). Returns 1, or 0 when the file could not be
// written.
int32_t __stdcall audrel_write_mix(const char* path);
// The number of output frames mixed so far.
uint32_t __stdcall audrel_mixed_frames();
// The number of sounds playing now.
uint32_t __stdcall audrel_playing_count();

// Fault counts: AUDREL_ALWAYS never runs out, 0 removes the fault.
// The next `count` sound_load calls with exactly this path fail
// (result 0, nothing read). Replaces an earlier count for the path.
void __stdcall audrel_fail_loads(const char* path, uint32_t count);
// The next `count` sound_play calls on a sound loaded from
// exactly this path return 0 and start nothing.
void __stdcall audrel_fail_plays(const char* path, uint32_t count);
// Removes every injected fault and set load result.
void __stdcall audrel_clear_faults();

// Back to the state of a freshly loaded library: every sound
// released, nothing playing, mix and recording emptied and off, no faults,
// the default sound folder. Handle words held by callers then hold no sound.
void __stdcall audrel_reset();

// The next `count` sound_load calls with exactly this path that
// succeed return `result` instead of 1; the sound is loaded all the same.
// Lets a test see how a caller treats results other than 1 and 0.
void __stdcall audrel_set_load_result(const char* path, int32_t result, uint32_t count);

} // extern "C"
