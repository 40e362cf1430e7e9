#include "bench/perf/null_services.h"

#include "audrel/audrel_control.h"
#include "bench/host/services_table.h"
#include "bench/perf/timing.h"

namespace bench::perf {
namespace {

using SoundLoad = int32_t(GAUGE_CALL*)(uint32_t* handle_word, const char* path);
using SoundPlay = int32_t(GAUGE_CALL*)(uint32_t handle, int32_t repeat);
using SoundStop = int32_t(GAUGE_CALL*)(uint32_t handle);
using SoundFree = int32_t(GAUGE_CALL*)(uint32_t* handle_word);

// --- doing nothing

struct NullServices {
    static int32_t GAUGE_CALL element_list_query(ELEMENT_HEADER*) { return 0; }
    static int32_t GAUGE_CALL element_list_install(ELEMENT_HEADER*, void*) { return 0; }
    static int32_t GAUGE_CALL element_list_initialize(ELEMENT_HEADER*) { return 0; }
    static int32_t GAUGE_CALL element_list_update(ELEMENT_HEADER*) { return 0; }
    static int32_t GAUGE_CALL element_list_generate(ELEMENT_HEADER*, uint32_t) { return 0; }
    static int32_t GAUGE_CALL element_list_plot(ELEMENT_HEADER*) { return 0; }
    static int32_t GAUGE_CALL element_list_kill(ELEMENT_HEADER*) { return 0; }
    static int32_t GAUGE_CALL mouse_list_install(MOUSERECT*, GAUGEHDR*, PIXPOINT*) { return 0; }
    static int32_t GAUGE_CALL mouse_list_register(MOUSERECT*, GAUGEHDR*) { return 0; }
    static int32_t GAUGE_CALL mouse_list_unregister(MOUSERECT*, GAUGEHDR*) { return 0; }
    static int32_t GAUGE_CALL trigger_key_event(uint32_t, uint32_t) { return 0; }
    static int32_t GAUGE_CALL lookup_var(MODULE_VAR* var) {
        var->value = variable_value;
        return 0;
    }
};

int32_t GAUGE_CALL null_sound_load(uint32_t*, const char*) { return 1; }
int32_t GAUGE_CALL null_sound_play(uint32_t, int32_t) { return 1; }
int32_t GAUGE_CALL null_sound_stop(uint32_t) { return 0; }
int32_t GAUGE_CALL null_sound_free(uint32_t*) { return 0; }

PANELS null_table = services_table<NullServices>();

// --- counting

CallCounts counts;
MOUSERECT* mouse_table_seen = nullptr;

int32_t count(OutCall kind) {
    ++counts[kind];
    return 0;
}

struct CountingServices {
    static int32_t GAUGE_CALL element_list_query(ELEMENT_HEADER*) { return count(OutCall::element_list_query); }
    static int32_t GAUGE_CALL element_list_install(ELEMENT_HEADER*, void*) { return count(OutCall::element_list_install); }
    static int32_t GAUGE_CALL element_list_initialize(ELEMENT_HEADER*) { return count(OutCall::element_list_initialize); }
    static int32_t GAUGE_CALL element_list_update(ELEMENT_HEADER*) { return count(OutCall::element_list_update); }
    static int32_t GAUGE_CALL element_list_generate(ELEMENT_HEADER*, uint32_t) { return count(OutCall::element_list_generate); }
    static int32_t GAUGE_CALL element_list_plot(ELEMENT_HEADER*) { return count(OutCall::element_list_plot); }
    static int32_t GAUGE_CALL element_list_kill(ELEMENT_HEADER*) { return count(OutCall::element_list_kill); }
    static int32_t GAUGE_CALL mouse_list_install(MOUSERECT* table, GAUGEHDR*, PIXPOINT*) {
        mouse_table_seen = table;
        return count(OutCall::mouse_list_install);
    }
    static int32_t GAUGE_CALL mouse_list_register(MOUSERECT*, GAUGEHDR*) { return count(OutCall::mouse_list_register); }
    static int32_t GAUGE_CALL mouse_list_unregister(MOUSERECT*, GAUGEHDR*) { return count(OutCall::mouse_list_unregister); }
    static int32_t GAUGE_CALL trigger_key_event(uint32_t, uint32_t) { return count(OutCall::trigger_key_event); }
    static int32_t GAUGE_CALL lookup_var(MODULE_VAR* var) {
        var->value = variable_value;
        return count(OutCall::lookup_var);
    }
};

int32_t GAUGE_CALL counting_sound_load(uint32_t*, const char*) {
    count(OutCall::sound_load);
    return 1;
}
int32_t GAUGE_CALL counting_sound_play(uint32_t, int32_t) {
    count(OutCall::sound_play);
    return 1;
}
int32_t GAUGE_CALL counting_sound_stop(uint32_t) { return count(OutCall::sound_stop); }
int32_t GAUGE_CALL counting_sound_free(uint32_t*) { return count(OutCall::sound_free); }

PANELS counting_table = services_table<CountingServices>();

MODULE_VAR null_var{};
uint32_t null_handle_word = 0;

bool is_sound(OutCall kind) { return kind >= OutCall::sound_load; }

} // namespace

uint32_t CallCounts::services() const {
    uint32_t total = 0;
    for (size_t k = 0; k < out_call_kinds; ++k) {
        if (!is_sound(static_cast<OutCall>(k))) total += of[k];
    }
    return total;
}

uint32_t CallCounts::sound() const {
    uint32_t total = 0;
    for (size_t k = 0; k < out_call_kinds; ++k) {
        if (is_sound(static_cast<OutCall>(k))) total += of[k];
    }
    return total;
}

CallCounts& CallCounts::operator+=(const CallCounts& more) {
    for (size_t k = 0; k < out_call_kinds; ++k) of[k] += more.of[k];
    return *this;
}

PANELS* null_services() { return &null_table; }
PANELS* counting_services() { return &counting_table; }

void* null_sound_operation(uint32_t ordinal) {
    switch (ordinal) {
    case AUDREL_OP_LOAD: return reinterpret_cast<void*>(null_sound_load);
    case AUDREL_OP_PLAY: return reinterpret_cast<void*>(null_sound_play);
    case AUDREL_OP_STOP: return reinterpret_cast<void*>(null_sound_stop);
    case AUDREL_OP_FREE: return reinterpret_cast<void*>(null_sound_free);
    default: return nullptr;
    }
}

void* counting_sound_operation(uint32_t ordinal) {
    switch (ordinal) {
    case AUDREL_OP_LOAD: return reinterpret_cast<void*>(counting_sound_load);
    case AUDREL_OP_PLAY: return reinterpret_cast<void*>(counting_sound_play);
    case AUDREL_OP_STOP: return reinterpret_cast<void*>(counting_sound_stop);
    case AUDREL_OP_FREE: return reinterpret_cast<void*>(counting_sound_free);
    default: return nullptr;
    }
}

void reset_counting() {
    counts = CallCounts{};
    mouse_table_seen = nullptr;
}
const CallCounts& counted_calls() { return counts; }
MOUSERECT* counted_mouse_table() { return mouse_table_seen; }

int64_t ticks_of_null_calls(OutCall kind, uint32_t n) {
    const PANELS& t = null_table;
    switch (kind) {
    case OutCall::element_list_query: return ticks_of_calls(t.element_list_query, n, nullptr);
    case OutCall::element_list_install: return ticks_of_calls(t.element_list_install, n, nullptr, nullptr);
    case OutCall::element_list_initialize: return ticks_of_calls(t.element_list_initialize, n, nullptr);
    case OutCall::element_list_update: return ticks_of_calls(t.element_list_update, n, nullptr);
    case OutCall::element_list_generate: return ticks_of_calls(t.element_list_generate, n, nullptr, 0u);
    case OutCall::element_list_plot: return ticks_of_calls(t.element_list_plot, n, nullptr);
    case OutCall::element_list_kill: return ticks_of_calls(t.element_list_kill, n, nullptr);
    case OutCall::mouse_list_install: return ticks_of_calls(t.mouse_list_install, n, nullptr, nullptr, nullptr);
    case OutCall::mouse_list_register: return ticks_of_calls(t.mouse_list_register, n, nullptr, nullptr);
    case OutCall::mouse_list_unregister: return ticks_of_calls(t.mouse_list_unregister, n, nullptr, nullptr);
    case OutCall::trigger_key_event: return ticks_of_calls(t.trigger_key_event, n, 0u, 0u);
    case OutCall::lookup_var: return ticks_of_calls(t.lookup_var, n, &null_var);
    case OutCall::sound_load: return ticks_of_calls(SoundLoad{null_sound_load}, n, &null_handle_word, "");
    case OutCall::sound_play: return ticks_of_calls(SoundPlay{null_sound_play}, n, 0u, 0);
    case OutCall::sound_stop: return ticks_of_calls(SoundStop{null_sound_stop}, n, 0u);
    case OutCall::sound_free: return ticks_of_calls(SoundFree{null_sound_free}, n, &null_handle_word);
    }
    return 0;
}

void GAUGE_CALL null_routine() {}
void GAUGE_CALL null_install(void*) {}
void GAUGE_CALL null_generate(uint32_t) {}
void GAUGE_CALL null_gauge_callback(GAUGEHDR*, int32_t, uint32_t) {}
int32_t GAUGE_CALL null_mouse_function(PIXPOINT*, uint32_t) { return 0; }
FLOAT64 GAUGE_CALL null_var_callback(MODULE_VAR*) { return 0.0; }
FLOAT64 GAUGE_CALL null_string_callback(FLOAT64) { return 0.0; }

} // namespace bench::perf
