#include "bench/perf/module_cost.h"

#include "bench/host/crash_guard.h"
#include "bench/records/bounds.h"
#include "bench/records/labels.h"
#include "bench/records/walk.h"

namespace bench::perf {
namespace {

constexpr const char* sound_library_dll = "Audrel.dll";

// While it lives, the module calls the counting or the do-nothing stand-ins
// instead of the host's services and the sound library; the destructor puts
// the real ones back.
class StandIns {
public:
    explicit StandIns(Module& module) {
        IMPORT_ENTRY* entry = &module.import_table()->panels;
        for (size_t i = 0; i < records::max_import_entries && entry[i].id != IMPORT_ID_END; ++i) {
            if (entry[i].id == IMPORT_ID_PANELS) services_.push_back({&entry[i], entry[i].table});
        }
        for (ImportSlot& slot : import_slots(module)) {
            const bool sound_operation = same_dll(slot.function.dll, sound_library_dll) &&
                                         null_sound_operation(slot.function.ordinal) != nullptr;
            if (sound_operation) sound_slots_.push_back(std::move(slot));
        }
    }
    ~StandIns() {
        sound_.restore();
        for (const SavedEntry& saved : services_) saved.entry->table = saved.original;
    }
    StandIns(const StandIns&) = delete;
    StandIns& operator=(const StandIns&) = delete;

    void use_counting() { use(counting_services(), counting_sound_operation); }
    void use_null() { use(null_services(), null_sound_operation); }

private:
    void use(PANELS* services, void* (*sound_operation)(uint32_t ordinal)) {
        for (const SavedEntry& saved : services_) saved.entry->table = services;
        sound_.restore();
        for (const ImportSlot& slot : sound_slots_) sound_.redirect(slot, sound_operation(slot.function.ordinal));
    }

    struct SavedEntry {
        IMPORT_ENTRY* entry;
        void* original;
    };
    std::vector<SavedEntry> services_;
    std::vector<ImportSlot> sound_slots_;
    Redirections sound_;
};

// --- timed loops

int64_t ticks_of_call(const EntryCall& call, uint32_t n) {
    PIXPOINT point = call.point;
    switch (call.form) {
    case EntryForm::routine: return ticks_of_calls(call.routine, n);
    case EntryForm::install: return ticks_of_calls(call.install, n, call.resource_handle);
    case EntryForm::generate: return ticks_of_calls(call.generate, n, call.phase);
    case EntryForm::gauge_callback: return ticks_of_calls(call.gauge_callback, n, call.gauge, call.service_code, 0u);
    case EntryForm::mouse_function: return ticks_of_calls(call.mouse_function, n, &point, call.mouse_flags);
    case EntryForm::var_callback: return ticks_of_calls(call.var_callback, n, call.var);
    case EntryForm::string_callback: return ticks_of_calls(call.string_callback, n, call.value);
    }
    return 0;
}

[[gnu::noinline]] int64_t ticks_of_sequence(const std::vector<EntryCall>& calls, uint32_t n) {
    const int64_t start = ticks_now();
    for (uint32_t i = 0; i < n; ++i) {
        for (const EntryCall& call : calls) invoke(call);
    }
    return ticks_now() - start;
}

int64_t ticks_of(const std::vector<EntryCall>& calls, uint32_t n) {
    return calls.size() == 1 ? ticks_of_call(calls.front(), n) : ticks_of_sequence(calls, n);
}

// --- entries

struct Step {
    EntryCall call;
    CallCounts counts; // from the counting pass
};

struct Entry {
    std::string name;
    EntryUse use = EntryUse::once;
    std::vector<Step> steps; // one call, or the calls of a whole frame
};

Entry single(std::string name, EntryUse use, const EntryCall& call) { return {std::move(name), use, {Step{call, {}}}}; }

EntryCall routine_call(PUPDATE_ROUTINE routine) {
    EntryCall call;
    call.routine = routine;
    return call;
}

EntryCall gauge_callback_call(GAUGEHDR* gauge, int32_t code) {
    EntryCall call;
    call.form = EntryForm::gauge_callback;
    call.gauge_callback = gauge->gauge_callback;
    call.gauge = gauge;
    call.service_code = code;
    return call;
}

struct RoutineEntries {
    std::vector<Entry> first;  // query, install, initialize, gauge callback 2
    std::vector<Entry> frame;  // gauge callback 6, update
    std::vector<Entry> drawing; // generate, draw
    std::vector<Entry> last;   // gauge callback 12, kill
};

RoutineEntries routine_entries(GAUGEHDR* gauge, void* resource_handle) {
    RoutineEntries entries;
    const bool callback = gauge->gauge_header_version == GAUGE_HEADER_VERSION_700 && gauge->gauge_callback != nullptr;
    entries.first.push_back(single("query", EntryUse::once, routine_call(gauge->query_routine)));
    EntryCall install;
    install.form = EntryForm::install;
    install.install = gauge->install_routine;
    install.resource_handle = resource_handle;
    entries.first.push_back(single("install", EntryUse::once, install));
    entries.first.push_back(single("initialize", EntryUse::once, routine_call(gauge->initialize_routine)));
    if (callback) {
        entries.first.push_back(
            single("gauge callback 2", EntryUse::once, gauge_callback_call(gauge, PANEL_SERVICE_PRE_INSTALL)));
        entries.frame.push_back(
            single("gauge callback 6", EntryUse::every_frame, gauge_callback_call(gauge, PANEL_SERVICE_PRE_UPDATE)));
    }
    entries.frame.push_back(single("update", EntryUse::every_frame, routine_call(gauge->update_routine)));
    EntryCall generate;
    generate.form = EntryForm::generate;
    generate.generate = gauge->generate_routine;
    entries.drawing.push_back(single("generate", EntryUse::every_frame, generate));
    entries.drawing.push_back(single("draw", EntryUse::every_frame, routine_call(gauge->draw_routine)));
    if (callback) {
        entries.last.push_back(
            single("gauge callback 12", EntryUse::once, gauge_callback_call(gauge, PANEL_SERVICE_PRE_KILL)));
    }
    entries.last.push_back(single("kill", EntryUse::once, routine_call(gauge->kill_routine)));
    return entries;
}

const char* element_type_name(uint32_t type) {
    switch (type) {
    case ELEMENT_TYPE_ICON: return "icon";
    case ELEMENT_TYPE_SLIDER: return "slider";
    case ELEMENT_TYPE_STRING: return "string";
    default: return "static image";
    }
}

Entry var_callback_entry(const std::string& name, PMODULE_VAR_CALLBACK callback, MODULE_VAR* var) {
    // The host refreshes the variable before the callback; here it reads as every variable does.
    var->value = variable_value;
    EntryCall call;
    call.form = EntryForm::var_callback;
    call.var_callback = callback;
    call.var = var;
    return single(name, EntryUse::every_frame, call);
}

// The element callbacks in drawing order, as element_list_update calls them.
std::vector<Entry> element_callback_entries(const GaugeSession& session) {
    std::vector<Entry> entries;
    const std::vector<ELEMENT_HEADER*> elements = session.elements();
    for (size_t i = 0; i < elements.size(); ++i) {
        ELEMENT_HEADER* element = elements[i];
        const std::string of = "callback of element " + std::to_string(i) + " (" +
                               element_type_name(element->element_type) + ")";
        if (element->element_type == ELEMENT_TYPE_ICON) {
            auto* icon = reinterpret_cast<ELEMENT_ICON*>(element);
            if (icon->callback != nullptr) entries.push_back(var_callback_entry(of, icon->callback, &icon->source_var));
        } else if (element->element_type == ELEMENT_TYPE_SLIDER) {
            auto* slider = reinterpret_cast<ELEMENT_SLIDER*>(element);
            if (slider->callback_x != nullptr) {
                entries.push_back(var_callback_entry("x " + of, slider->callback_x, &slider->source_var_x));
            }
            if (slider->callback_y != nullptr) {
                entries.push_back(var_callback_entry("y " + of, slider->callback_y, &slider->source_var_y));
            }
        } else if (element->element_type == ELEMENT_TYPE_STRING) {
            auto* string = reinterpret_cast<ELEMENT_STRING*>(element);
            if (string->callback == nullptr) continue;
            EntryCall call;
            call.form = EntryForm::string_callback;
            call.string_callback = string->callback;
            call.value = variable_value;
            entries.push_back(single(of, EntryUse::every_frame, call));
        }
    }
    return entries;
}

// The action a press on a child area reports: a single left click where the
// child takes one, else the first action it names.
uint32_t press_flag(uint32_t flags) {
    for (uint32_t flag : {MOUSE_LEFTSINGLE, MOUSE_LEFTDRAG, MOUSE_DOWN_REPEAT}) {
        if ((flags & flag) != 0) return flag;
    }
    return flags;
}

// Every child with a mouse function, called with the centre of its box in
// gauge pixels.
std::vector<Entry> mouse_function_entries(const Module& module, const MOUSERECT* table, const GAUGEHDR& gauge) {
    std::vector<Entry> entries;
    if (table == nullptr) return entries;
    const std::optional<records::MouseTable> walk =
        records::walk_mouse_table(module.memory(), records::address_of(table), records::gauge_label(gauge.gauge_name));
    if (!walk) return entries;
    // A child's place does not depend on the gauge's extent, which only the
    // outermost parent's own size takes.
    const std::vector<MOUSE_BOX> boxes = walk->gauge_boxes({0, 0});
    for (size_t i = 0; i < walk->records.size(); ++i) {
        const MOUSERECT& record = walk->records[i];
        if (record.rect_type != MOUSE_RECT_CHILD || record.mouse_function == nullptr) continue;
        EntryCall call;
        call.form = EntryForm::mouse_function;
        call.mouse_function = record.mouse_function;
        call.point = {boxes[i].x + boxes[i].width / 2, boxes[i].y + boxes[i].height / 2};
        call.mouse_flags = press_flag(record.mouse_flags);
        entries.push_back(single("mouse function of " + records::mouse_record_label(i, record.rect_type), EntryUse::mouse, call));
    }
    return entries;
}

// A whole frame, from the steps of the entries that make it up.
Entry frame_entry(const std::vector<const std::vector<Entry>*>& parts) {
    Entry frame{whole_frame_name, EntryUse::every_frame, {}};
    for (const std::vector<Entry>* part : parts) {
        for (const Entry& entry : *part) frame.steps.insert(frame.steps.end(), entry.steps.begin(), entry.steps.end());
    }
    return frame;
}

// What a crash or hang report calls an entry called directly:
// "the update routine of gauge "X"", "the callback of element 3 (string) of gauge "X"".
std::string call_name(const Entry& entry, const GAUGEHDR& gauge) {
    const bool routine = entry.steps.size() == 1 && (entry.steps.front().call.form == EntryForm::routine ||
                                                     entry.steps.front().call.form == EntryForm::install ||
                                                     entry.steps.front().call.form == EntryForm::generate);
    return "the " + entry.name + (routine ? " routine" : "") + " of " + records::gauge_label(gauge.gauge_name) +
           ", called by perf";
}

// --- the two passes

// The calls of a second call, when the first has brought the module's state
// (armed slots, the first-update event) to what every later frame meets.
void count_calls(Step& step) {
    invoke(step.call);
    reset_counting();
    invoke(step.call);
    step.counts = counted_calls();
}

// The counting pass over `entries`, with their heap calls tallied.
void count_calls(std::vector<Entry>& entries, const GAUGEHDR& gauge, const HeapWatch& heap, HeapTally& tally) {
    for (Entry& entry : entries) {
        const std::string name = call_name(entry, gauge);
        const NamedModuleCall marked(name);
        const std::vector<uint32_t> before = heap.reading();
        for (Step& step : entry.steps) count_calls(step);
        tally_heap_calls(heap, entry.use == EntryUse::every_frame, before, tally);
    }
}

// The baseline for `n` calls of an entry: `n` calls of a do-nothing function
// of each step's form, made as the module's steps are made, and `n` times
// each call the steps made out, into the do-nothing services and sound
// operations, each kind in a loop of its own.
int64_t baseline_ticks(const std::vector<EntryCall>& null_calls, const CallCounts& calls_out, uint32_t n) {
    int64_t ticks = ticks_of(null_calls, n);
    for (size_t k = 0; k < out_call_kinds; ++k) {
        if (calls_out.of[k] != 0) ticks += calls_out.of[k] * ticks_of_null_calls(static_cast<OutCall>(k), n);
    }
    return ticks;
}

EntryFigures time_entry(const Entry& entry, const std::string& name, const CostOptions& options) {
    std::vector<EntryCall> module_calls;
    std::vector<EntryCall> null_calls;
    EntryFigures figures{entry.name, entry.use, {}, 0, {}, {}};
    for (const Step& step : entry.steps) {
        module_calls.push_back(step.call);
        null_calls.push_back(baseline_of(step.call));
        figures.calls_out += step.counts;
    }
    // Each timed run is one watched call: a run lasts a few milliseconds
    // unless one call of the module takes longer.
    const TimedRun module_run = [&](uint32_t n) {
        const NamedModuleCall marked(name);
        return ticks_of(module_calls, n);
    };
    const TimedRun baseline_run = [&](uint32_t n) { return baseline_ticks(null_calls, figures.calls_out, n); };
    figures.calls_per_run = calls_per_run(module_run, options.min_run_seconds);
    const PairedSpread spread = time_alternately(module_run, baseline_run, figures.calls_per_run, options.runs);
    figures.module_ns = spread.first_ns;
    figures.baseline_ns = spread.second_ns;
    return figures;
}

} // namespace

void tally_heap_calls(const HeapWatch& heap, bool during_frames, const std::vector<uint32_t>& before,
                      HeapTally& tally) {
    const std::vector<uint32_t> after = heap.reading();
    if (!during_frames) {
        tally.elsewhere += calls_in(before, after);
        return;
    }
    tally.during_frames += calls_in(before, after);
    for (const auto& [function, calls] : heap.calls_between(before, after)) tally.frame_calls[function] += calls;
}

void invoke(const EntryCall& call) {
    switch (call.form) {
    case EntryForm::routine: call.routine(); break;
    case EntryForm::install: call.install(call.resource_handle); break;
    case EntryForm::generate: call.generate(call.phase); break;
    case EntryForm::gauge_callback: call.gauge_callback(call.gauge, call.service_code, 0); break;
    case EntryForm::mouse_function: {
        PIXPOINT point = call.point; // the host's copy, valid for the call only
        call.mouse_function(&point, call.mouse_flags);
        break;
    }
    case EntryForm::var_callback: call.var_callback(call.var); break;
    case EntryForm::string_callback: call.string_callback(call.value); break;
    }
}

EntryCall baseline_of(const EntryCall& call) {
    EntryCall baseline = call;
    switch (call.form) {
    case EntryForm::routine: baseline.routine = null_routine; break;
    case EntryForm::install: baseline.install = null_install; break;
    case EntryForm::generate: baseline.generate = null_generate; break;
    case EntryForm::gauge_callback: baseline.gauge_callback = null_gauge_callback; break;
    case EntryForm::mouse_function: baseline.mouse_function = null_mouse_function; break;
    case EntryForm::var_callback: baseline.var_callback = null_var_callback; break;
    case EntryForm::string_callback: baseline.string_callback = null_string_callback; break;
    }
    return baseline;
}

std::vector<EntryFigures> measure_own_cost(Module& module, GaugeSession& session, const CostOptions& options,
                                           const HeapWatch& heap, HeapTally& tally) {
    GAUGEHDR* gauge = session.gauge();
    StandIns stand_ins(module);
    stand_ins.use_counting();

    RoutineEntries routines = routine_entries(gauge, module.handle());
    count_calls(routines.first, *gauge, heap, tally);
    // A 610 gauge hands its mouse table to mouse_list_install in its install routine.
    MOUSERECT* mouse_table = nullptr;
    if (gauge->gauge_header_version == GAUGE_HEADER_VERSION_700) {
        mouse_table = gauge->mouse_rect;
    } else {
        reset_counting();
        const std::string install_name = call_name(routines.first[1], *gauge);
        const NamedModuleCall marked(install_name);
        gauge->install_routine(module.handle());
        mouse_table = counted_mouse_table();
    }
    count_calls(routines.frame, *gauge, heap, tally);
    count_calls(routines.drawing, *gauge, heap, tally);
    count_calls(routines.last, *gauge, heap, tally);
    std::vector<Entry> callbacks = element_callback_entries(session);
    count_calls(callbacks, *gauge, heap, tally);
    std::vector<Entry> mouse = mouse_function_entries(module, mouse_table, *gauge);
    count_calls(mouse, *gauge, heap, tally);

    std::vector<Entry> entries = routines.first;
    entries.insert(entries.end(), routines.frame.begin(), routines.frame.end());
    entries.insert(entries.end(), callbacks.begin(), callbacks.end());
    entries.insert(entries.end(), routines.drawing.begin(), routines.drawing.end());
    entries.push_back(frame_entry({&routines.frame, &callbacks, &routines.drawing}));
    entries.insert(entries.end(), mouse.begin(), mouse.end());
    entries.insert(entries.end(), routines.last.begin(), routines.last.end());

    stand_ins.use_null();
    std::vector<EntryFigures> figures;
    for (const Entry& entry : entries) {
        const std::vector<uint32_t> before = heap.reading();
        figures.push_back(time_entry(entry, call_name(entry, *gauge), options));
        tally_heap_calls(heap, entry.use == EntryUse::every_frame, before, tally);
    }
    return figures;
}

} // namespace bench::perf
