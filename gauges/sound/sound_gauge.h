// Vostrel: the sound gauge "Ombrev". Sixteen sound slots over the sound
// library Audrel.dll, loaded when the host installs the gauge and freed when
// it kills it; before every update the trigger logic reads sixteen host
// variables, starts and stops the slots' sounds and sends the events that
// follow the starts. The three images are black and the one mouse area does
// nothing.
//
// The records and callback (sound_gauge.cpp), the slots (sound_slots.cpp)
// and the triggers (sound_triggers.cpp) meet through these declarations. All
// state is module-wide, of static storage, zero when the module is loaded, and
// only the host's panel thread touches it.
#pragma once

#include "framework/standard_routines_700.h"
#include "gauges/sound/sound_library.h"

// ---------------------------------------------------------------------------
// Sound slots

struct sound_slot {
    int32_t load_status;   // last result of sound_load; 0 when the module is loaded
    uint32_t sound_handle; // Audrel stores the handle here; only Audrel interprets it
    const char* file_path; // handed to sound_load unchanged
};

constexpr int sound_slot_count = 16;

// Slot k (1 to 16) is sound_slots[k - 1]; slots are always visited in order.
extern sound_slot sound_slots[sound_slot_count];

// Install: loads slots 1 to 16, storing each result in its load_status.
void sound_load_slots();
// Kill: frees slots 1 to 16, whatever their load_status.
void sound_free_slots();
// After a play of `slot` returned 0: one reload and, only if that returns
// exactly 1, one more play.
void reload_and_play(sound_slot& slot, int32_t repeat);
// One attempt to start slot k: nothing when its load_status is 0; a play
// that returns 0 is followed by reload_and_play. Inlined into the triggers,
// which start up to sixteen slots in every update.
[[gnu::always_inline]] inline void start_slot(int k, int32_t repeat) {
    sound_slot& slot = sound_slots[k - 1];
    if (slot.load_status == 0) return;
    if (sound_play(slot.sound_handle, repeat) != 0) return;
    reload_and_play(slot, repeat);
}
// sound_stop on slot k's handle, nothing else.
void stop_slot(int k);

// ---------------------------------------------------------------------------
// Trigger logic

enum trigger_mode : uint32_t {
    armed_one_shot, // the first update with the request only arms the slot
    one_shot,       // every update with the request starts the slot
    repeating,      // started with repeat while requested, then stopped
};

struct sound_trigger {
    trigger_mode mode;
    int32_t repeat;    // repeat flag passed to start_slot
    uint32_t event_id; // host event sent with value 0 after each start; 0 = none
};

// One host variable per slot: a non-zero value requests the slot's sound.
extern MODULE_VAR sound_trigger_vars[sound_slot_count];
extern const sound_trigger sound_triggers[sound_slot_count];

// One update: reads all sixteen variables, sends the first-update event once
// per module load, then handles slots 1 to 16 by their trigger modes.
void sound_update_triggers();

// ---------------------------------------------------------------------------
// Functions the records name. Called by the host on its panel thread.

// Acts on PANEL_SERVICE_PRE_INSTALL (load the slots), PANEL_SERVICE_PRE_UPDATE
// (the trigger logic) and PANEL_SERVICE_PRE_KILL (free the slots); returns at
// once on every other code. `gauge` and `extra` are not read.
void GAUGE_CALL sound_gauge_callback(GAUGEHDR* gauge, int32_t service_code, uint32_t extra);

// The gauge's one mouse area: does nothing and returns 0.
int32_t GAUGE_CALL sound_mouse_cb(PIXPOINT* point, uint32_t mouse_flags);
