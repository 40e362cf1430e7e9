// A stand-in for Audrel.dll that lacks ordinal 13 (sound_stop): the module
// that imports it must not load.
#include "gauges/sound/sound_library.h"

extern "C" {
int32_t __stdcall sound_load(uint32_t* handle_word, const char*) {
    *handle_word = 0;
    return 0;
}
int32_t __stdcall sound_play(uint32_t, int32_t) { return 0; }
int32_t __stdcall sound_free(uint32_t*) { return 0; }
}
