// The four operations of the sound library Audrel.dll that the sound gauge
// calls. The module imports them by ordinal (1, 7, 13, 14) through an import
// library, so they are bound when the module is loaded: without Audrel.dll,
// or with one that lacks an ordinal, the module cannot be loaded.
//
// Every result is a signed 32-bit word. A handle is the library's own 32-bit
// value; only the library interprets it, and 0 or any value that holds no
// sound means "no sound".
#pragma once

#include <cstdint>

extern "C" {

// Ordinal 1. Loads the sound file `path` (relative, backslash-separated,
// resolved by the library) and stores its handle in `*handle_word`.
// Returns 1 when the sound is ready to play, 0 when it could not be loaded
// (the word then holds no sound).
int32_t __stdcall sound_load(uint32_t* handle_word, const char* path);

// Ordinal 7. Starts the sound; `repeat` 1 keeps it sounding until
// sound_stop. Returns 0 when the sound could not be played, else non-zero.
int32_t __stdcall sound_play(uint32_t handle, int32_t repeat);

// Ordinal 13. Ends the sound.
int32_t __stdcall sound_stop(uint32_t handle);

// Ordinal 14. Releases the sound whose handle is in `*handle_word`.
int32_t __stdcall sound_free(uint32_t* handle_word);

} // extern "C"
