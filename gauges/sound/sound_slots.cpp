#include "gauges/sound/sound_gauge.h"
#include "gauges/sound/sound_library.h"

sound_slot sound_slots[sound_slot_count] = {
    {.load_status = 0, .sound_handle = 0, .file_path = "Sound\\kvt1.wav"},
    {.load_status = 0, .sound_handle = 0, .file_path = "Sound\\kvt2.wav"},
    {.load_status = 0, .sound_handle = 0, .file_path = "Sound\\kvt3.wav"},
    {.load_status = 0, .sound_handle = 0, .file_path = "Sound\\kvt4.wav"},
    {.load_status = 0, .sound_handle = 0, .file_path = "Sound\\kvt5.wav"},
    {.load_status = 0, .sound_handle = 0, .file_path = "Sound\\kvt6.wav"},
    {.load_status = 0, .sound_handle = 0, .file_path = "Sound\\kvt7.wav"},
    {.load_status = 0, .sound_handle = 0, .file_path = "Sound\\kvt8.wav"},
    {.load_status = 0, .sound_handle = 0, .file_path = "Sound\\kvt9.wav"},
    {.load_status = 0, .sound_handle = 0, .file_path = "Sound\\kvt10.wav"},
    {.load_status = 0, .sound_handle = 0, .file_path = "Sound\\kvt11.wav"},
    {.load_status = 0, .sound_handle = 0, .file_path = "Sound\\kvt12.wav"},
    {.load_status = 0, .sound_handle = 0, .file_path = "Sound\\kvt13.wav"},
    {.load_status = 0, .sound_handle = 0, .file_path = "Sound\\kvt14.wav"},
    {.load_status = 0, .sound_handle = 0, .file_path = "Sound\\kvt15.wav"},
    {.load_status = 0, .sound_handle = 0, .file_path = "Sound\\kvt16.wav"},
};

namespace {

sound_slot& slot_number(int k) { return sound_slots[k - 1]; }

// A reload comes without sound_free: the library decides what becomes of a
// sound that the handle word still holds.
void load_slot(sound_slot& slot) { slot.load_status = sound_load(&slot.sound_handle, slot.file_path); }

} // namespace

void sound_load_slots() {
    for (sound_slot& slot : sound_slots) load_slot(slot);
}

void sound_free_slots() {
    for (sound_slot& slot : sound_slots) sound_free(&slot.sound_handle);
}

// Before a play any non-zero load_status counts as loaded (start_slot);
// right after a reload only exactly 1 does.
void reload_and_play(sound_slot& slot, int32_t repeat) {
    load_slot(slot);
    if (slot.load_status == 1) sound_play(slot.sound_handle, repeat);
}

void stop_slot(int k) { sound_stop(slot_number(k).sound_handle); }
