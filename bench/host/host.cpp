// Host: the current host, attach, variables, failures, events, recording, notes.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include "bench/host/host_state.h"
#include "bench/host/thread_block.h"

namespace bench {

PANELS make_services_table(); // services.cpp

namespace {
Host* current_host = nullptr;
} // namespace

namespace detail {

Host::State* current_state() { return current_host != nullptr ? &current_host->state() : nullptr; }

uint32_t word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

} // namespace detail

namespace {
bool memory_allows(const void* p, size_t bytes, DWORD protections) {
    auto at = reinterpret_cast<uintptr_t>(p);
    if (p == nullptr || bytes > UINTPTR_MAX - at) return false;
    const uintptr_t end = at + bytes;
    while (at < end || bytes == 0) {
        MEMORY_BASIC_INFORMATION info{};
        if (VirtualQuery(reinterpret_cast<const void*>(at), &info, sizeof info) == 0) return false;
        if (info.State != MEM_COMMIT || (info.Protect & protections) == 0 || (info.Protect & PAGE_GUARD) != 0) return false;
        const uintptr_t region_end = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
        if (bytes == 0 || region_end >= end) return true;
        at = region_end;
    }
    return true;
}

constexpr DWORD write_protections = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

// The write probe: `probe_write(p)` ors 0 into the byte at p, which leaves it
// as it was, and returns 1; where the byte may not be written it returns 0,
// or 2 where it lay in a guard page (whose guard the fault took away). A
// system call costs a lookup_var some microseconds under Wine; a write that
// succeeds costs nothing, and only a failed one goes on to the exact query.
extern "C" int probe_write(volatile void* p) asm("bench_probe_write");
extern "C" const char probe_write_at[] asm("bench_probe_write_at");
extern "C" const char probe_write_done[] asm("bench_probe_write_done");
asm(".text\n"
    "bench_probe_write:\n\t"
    "movl 4(%esp), %ecx\n\t"
    "movl $1, %eax\n"
    "bench_probe_write_at:\n\t"
    "lock orb $0, (%ecx)\n"
    "bench_probe_write_done:\n\t"
    "ret\n");

LONG CALLBACK on_probe_fault(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD& record = *info->ExceptionRecord;
    if (record.ExceptionAddress != probe_write_at) return EXCEPTION_CONTINUE_SEARCH;
    if (record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION && record.ExceptionCode != STATUS_GUARD_PAGE_VIOLATION) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    info->ContextRecord->Eax = record.ExceptionCode == STATUS_GUARD_PAGE_VIOLATION ? 2 : 0;
    info->ContextRecord->Eip = reinterpret_cast<DWORD>(probe_write_done);
    return EXCEPTION_CONTINUE_EXECUTION;
}

// Whether every page of [p, p + bytes) took a write. A guard page that the
// probe met is made a guard page again, so the memory is left as it was
// found. The part of the thread's stack below its committed end is not
// probed: there the system would commit the page instead of faulting.
bool writes_succeed(const void* p, size_t bytes) {
    static const bool handler_installed = AddVectoredExceptionHandler(1, on_probe_fault) != nullptr;
    auto at = reinterpret_cast<uintptr_t>(p);
    if (!handler_installed || p == nullptr || bytes > UINTPTR_MAX - at) return false;
    const uintptr_t stack_limit = detail::thread_block::read<detail::thread_block::stack_limit>();
    const uintptr_t stack_reserved = detail::thread_block::read<detail::thread_block::deallocation_stack>();
    const uintptr_t end = at + (bytes == 0 ? 1 : bytes);
    if (at < stack_limit && end > stack_reserved) return false;
    constexpr uintptr_t page = 4096;
    for (;;) {
        const int probed = probe_write(reinterpret_cast<volatile void*>(at));
        if (probed == 2) {
            MEMORY_BASIC_INFORMATION info{};
            DWORD before = 0;
            if (VirtualQuery(reinterpret_cast<const void*>(at), &info, sizeof info) != 0) {
                VirtualProtect(reinterpret_cast<void*>(at), 1, info.Protect | PAGE_GUARD, &before);
            }
        }
        if (probed != 1) return false;
        const uintptr_t next = (at | (page - 1)) + 1;
        if (next == 0 || next >= end) return true;
        at = next;
    }
}
} // namespace

bool readable_memory(const void* p, size_t bytes) {
    return memory_allows(p, bytes, PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                                       PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY);
}

bool writable_memory(const void* p, size_t bytes) {
    return writes_succeed(p, bytes) || memory_allows(p, bytes, write_protections);
}

namespace detail {

ElementState* InstalledTree::find(const ELEMENT_HEADER* element) {
    for (ElementState& e : elements) {
        if (e.element == element) return &e;
    }
    return nullptr;
}

const ElementState* InstalledTree::find(const ELEMENT_HEADER* element) const {
    return const_cast<InstalledTree*>(this)->find(element);
}

} // namespace detail


// --- Host::State helpers used across the host's files

Module* Host::State::module_holding(const void* p, size_t bytes) const {
    for (Module* m : modules) {
        if (m->holds_data(p, bytes)) return m;
    }
    return nullptr;
}

void Host::State::record(std::string_view service, const CallArgs& args, bool into_module) {
    if (recording) calls.push_back({service, args, into_module});
}

void Host::State::send_event(uint32_t event_id, uint32_t value, std::string sender) {
    // Headers passed the load's checks: the name is readable.
    std::string gauge = active_gauge != nullptr ? std::string(active_gauge->gauge_name) : std::string();
    events.push_back({frames, event_id, value, std::move(sender), std::move(gauge)});
    if (event_handler) event_handler(events.back());
}

void Host::State::refresh_var(MODULE_VAR& var, bool zero) {
    double& stored = vars[var.id];
    vars_read.insert(var.id);
    var.var_reference = &stored;
    var.var_type = detail::var_type_float64;
    var.previous_value = var.value;
    var.value = zero ? 0.0 : stored;
}

detail::InstalledTree* Host::State::tree(const ELEMENT_HEADER* root) {
    auto it = trees.find(root);
    return it == trees.end() ? nullptr : it->second.get();
}

void Host::State::note_once(const std::string& key, const std::string& sentence) {
    if (noted_keys.insert(key).second) notes.push_back(sentence);
}

// --- module entries

namespace {

// "the module init entry of M.gau".
std::string entry_name(const Module& module, const char* which) {
    return std::string("the module ") + which + " entry of " + std::filesystem::path(module.path()).filename().string();
}

// Calls `entry` of `module` as every module call is made. A null entry is
// not called (`check` reports it).
void call_entry(Host::State& state, const Module& module, PMODULE_ENTRY entry, const char* service,
                const char* which) {
    if (entry == nullptr) return;
    state.record(service, {}, true);
    detail::call_module(state.module_calls, state.faults, reinterpret_cast<const void*>(entry),
                        [&] { return entry_name(module, which); }, [&] { entry(); });
}

} // namespace

void detail::call_init(Host::State& state, Module& module) {
    if (!state.module_entries || state.initialized.count(&module) != 0) return;
    state.initialized.insert(&module);
    call_entry(state, module, module.linkage()->module_init, "module_init", "init");
    if (state.faults.empty()) return;
    const std::string first = state.faults.front();
    state.faults.clear();
    throw Error(first);
}

void detail::call_deinit(Host::State& state, Module& module) noexcept {
    if (state.initialized.erase(&module) == 0) return;
    call_entry(state, module, module.linkage()->module_deinit, "module_deinit", "deinit");
    state.faults.clear(); // the module is going; nothing is left to report to
}

// --- Host

Host::Host() : state_(std::make_unique<State>()) {
    if (current_host != nullptr) throw Error("a Host already exists; the services serve one host at a time.");
    state_->services.panels = make_services_table();
    current_host = this;
}

Host::~Host() {
    // Release what gauges left installed, end the modules' lives, and take
    // the services table back from the modules, before the state goes.
    detail::release_all_trees(*state_);
    for (Module* module : state_->modules) detail::call_deinit(*state_, *module);
    for (Module* module : state_->modules) {
        for (IMPORT_ENTRY* entry = &module->import_table()->panels; entry->id != IMPORT_ID_END; ++entry) {
            if (entry->table == &state_->services.panels) entry->table = nullptr;
        }
    }
    current_host = nullptr;
}

Host& Host::current() {
    if (current_host == nullptr) throw Error("no Host exists.");
    return *current_host;
}

Host::State& Host::state() { return *state_; }
PANELS* Host::services() { return &state_->services.panels; }

void Host::attach(Module& module) {
    // Module::load checked that the table ends within bounds.
    for (IMPORT_ENTRY* entry = &module.import_table()->panels; entry->id != IMPORT_ID_END; ++entry) {
        if (entry->id == IMPORT_ID_PANELS) entry->table = &state_->services.panels;
    }
    if (attached(module)) return;
    state_->modules.push_back(&module);
    detail::call_init(*state_, module);
}

void Host::call_module_entries(bool on) { state_->module_entries = on; }

bool Host::module_in_use(const Module& module) const {
    return std::any_of(state_->trees.begin(), state_->trees.end(),
                       [&](const auto& entry) { return entry.second->module == &module; });
}

void Host::restart_module(Module& module) {
    detail::call_deinit(*state_, module);
    detail::call_init(*state_, module);
}

bool Host::attached(const Module& module) const {
    return std::find(state_->modules.begin(), state_->modules.end(), &module) != state_->modules.end();
}

void Host::set_var(uint32_t id, double value) { state_->vars[id] = value; }

double Host::var(uint32_t id) const {
    auto it = state_->vars.find(id);
    return it == state_->vars.end() ? 0.0 : it->second;
}

const std::set<uint32_t>& Host::variables_read() const { return state_->vars_read; }

void Host::set_failure(uint32_t key, bool active) {
    if (active) {
        state_->failures.insert(key);
    } else {
        state_->failures.erase(key);
    }
}

bool Host::failure_active(uint32_t key) const { return state_->failures.count(key) != 0; }

const std::vector<SentEvent>& Host::events() const { return state_->events; }
void Host::clear_events() { state_->events.clear(); }
void Host::on_event(std::function<void(const SentEvent&)> handler) { state_->event_handler = std::move(handler); }

void Host::record_calls(bool on) { state_->recording = on; }
const std::vector<ServiceCall>& Host::calls() const { return state_->calls; }
void Host::clear_calls() { state_->calls.clear(); }

void Host::set_substitute_font(const std::string& face) { state_->substitute_font = face; }
const std::vector<std::string>& Host::notes() const { return state_->notes; }

uint64_t Host::frame_count() const { return state_->frames; }
void Host::count_frame() { ++state_->frames; }

void Host::set_lighting(Lighting lighting) {
    lighting.dimming = std::isnan(lighting.dimming) ? 0.0 : std::clamp(lighting.dimming, 0.0, 1.0);
    state_->lighting = lighting;
}
Lighting Host::lighting() const { return state_->lighting; }
void Host::set_scale_filter(ScaleFilter filter) { state_->scale_filter = filter; }

void Host::set_drawn_size(const GAUGEHDR* gauge, PIXPOINT size) {
    if (size.x == 0 && size.y == 0) {
        state_->drawn_sizes.erase(gauge);
        return;
    }
    if (size.x <= 0 || size.y <= 0 || size.x > detail::max_drawn_side || size.y > detail::max_drawn_side) {
        throw Error("a gauge is drawn at 1 to " + std::to_string(detail::max_drawn_side) +
                    " pixels across and down, not " + std::to_string(size.x) + " x " + std::to_string(size.y) + ".");
    }
    state_->drawn_sizes[gauge] = size;
}

std::vector<std::string> Host::take_faults() { return std::exchange(state_->faults, {}); }

} // namespace bench
