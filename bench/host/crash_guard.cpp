#include "bench/host/crash_guard.h"

#include <windows.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>

#include "bench/host/debugger.h"
#include "bench/host/host_state.h"
#include "bench/tool/link_map.h"
#include "bench/tool/text.h"

namespace bench {
namespace {

using tool::hex;

// --- the module calls open now (ModuleCallMark)

struct OpenCall {
    ModuleCallMark::Namer name = nullptr;
    const void* naming = nullptr;
};
constexpr size_t max_named_calls = 64; // deeper calls are counted, not named
std::array<OpenCall, max_named_calls> open_calls;
std::atomic<size_t> open_depth{0};
// Counts outermost calls: unchanged while one call goes on.
std::atomic<uint64_t> outer_call_serial{0};

// The innermost named call, or "" when none is open. Read while the calling thread is stopped.
std::string innermost_call() {
    const size_t depth = open_depth.load();
    if (depth == 0) return {};
    const OpenCall& call = open_calls[std::min(depth, max_named_calls) - 1];
    return call.name != nullptr ? call.name(call.naming) : std::string();
}

// --- the fault that a thread handed over

struct Fault {
    DWORD code = 0;
    uintptr_t address = 0;
    uintptr_t stack_pointer = 0;
    bool in_module_code = false; // caught first-hand: the module's own fault
};

struct Guarded {
    std::function<std::string()> where;
    std::function<std::string()> summary;
    HANDLE fault_event = nullptr;
    // Set by each of the guard's threads once it runs: a thread that is
    // still starting when the module's load-time code takes the loader's
    // lock would wait for that lock before its first instruction.
    HANDLE thread_running = nullptr;
    DWORD watcher_thread = 0;
    Fault fault;
    std::function<void(const std::string&)> record;
    // The thread that records the verdict, started with `record` and
    // waiting until a report wakes it: a thread started at the report could
    // not run while the stopped thread holds the loader's lock (a hang in a
    // module's load-time code).
    HANDLE recorder = nullptr;
    HANDLE record_now = nullptr; // set by a report, or to end the recorder
    // Set once the verdict is recorded: the recorder's own end could wait
    // for the loader's lock as well.
    HANDLE recorded = nullptr;
    const std::string* verdict = nullptr; // null: end without recording
};

Guarded* guarded = nullptr;
std::atomic<bool> reporting{false};   // a report is being made
std::atomic<bool> fault_handed{false}; // guarded->fault is filled in
void* vectored_handler = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;

const char* fault_name(DWORD code) {
    switch (code) {
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "illegal instruction";
    case EXCEPTION_ACCESS_VIOLATION: return "access violation";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "integer division by zero";
    case EXCEPTION_INT_OVERFLOW: return "integer overflow";
    case EXCEPTION_PRIV_INSTRUCTION: return "privileged instruction";
    case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return "array bounds exceeded";
    case EXCEPTION_DATATYPE_MISALIGNMENT: return "misaligned data";
    case EXCEPTION_IN_PAGE_ERROR: return "page error";
    case EXCEPTION_FLT_DIVIDE_BY_ZERO: return "floating-point division by zero";
    case EXCEPTION_FLT_INVALID_OPERATION: return "invalid floating-point operation";
    case EXCEPTION_FLT_OVERFLOW: return "floating-point overflow";
    case EXCEPTION_FLT_STACK_CHECK: return "floating-point stack fault";
    case EXCEPTION_BREAKPOINT: return "breakpoint";
    default: return nullptr;
    }
}

const Module* module_at(uintptr_t address) {
    for (const Module* m : detail::loaded_modules()) {
        const auto begin = reinterpret_cast<uintptr_t>(m->handle());
        if (address >= begin && address - begin < m->image().size_of_image) return m;
    }
    return nullptr;
}

// Whether any loaded image (the bench, a system DLL, a module) holds `address`.
bool in_some_image(uintptr_t address) {
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(reinterpret_cast<const void*>(address), &info, sizeof info) == 0) return false;
    return info.State == MEM_COMMIT && info.Type == MEM_IMAGE;
}

std::optional<uint32_t> read_word(uintptr_t address) {
    uint32_t word = 0;
    SIZE_T read = 0;
    if (!ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<const void*>(address), &word, sizeof word, &read) ||
        read != sizeof word) {
        return std::nullopt;
    }
    return word;
}

std::optional<uint8_t> read_byte(uintptr_t address) {
    uint8_t byte = 0;
    SIZE_T read = 0;
    if (!ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<const void*>(address), &byte, 1, &read) || read != 1) {
        return std::nullopt;
    }
    return byte;
}

// "M.gau+0x1A2B, function+0x1B" inside a module (the function where its map
// says), else the bare address.
std::string code_location(uintptr_t address) {
    const Module* m = module_at(address);
    if (m == nullptr) return hex(address, 8);
    const uint32_t offset = static_cast<uint32_t>(address - reinterpret_cast<uintptr_t>(m->handle()));
    std::string text = std::filesystem::path(m->path()).filename().string() + "+" + hex(offset);
    if (!m->holds_code(reinterpret_cast<const void*>(address))) return text; // no function holds data
    if (const std::optional<tool::LinkMap> map = tool::read_link_map(tool::link_map_beside(m->path()))) {
        if (const std::optional<std::string> function = tool::function_at(*map, offset)) text += ", " + *function;
    }
    return text;
}

// Whether the bytes before `return_address` end in a call instruction.
bool follows_a_call(uintptr_t return_address) {
    const auto at = [&](uintptr_t back) { return read_byte(return_address - back); };
    if (at(5) == 0xE8) return true; // call rel32
    for (uintptr_t back : {2u, 3u, 6u, 7u}) {
        const std::optional<uint8_t> op = at(back);
        const std::optional<uint8_t> modrm = at(back - 1);
        if (op == 0xFF && modrm && ((*modrm >> 3) & 7) == 2) return true; // call r/m32
    }
    return false;
}

// For a jump out of the module: where it was called from, when the word on
// the stack is a return address into a module.
std::string called_from(uintptr_t stack_pointer) {
    const std::optional<uint32_t> word = read_word(stack_pointer);
    if (!word || module_at(*word) == nullptr || !follows_a_call(*word)) return {};
    return ", called from " + code_location(*word);
}

std::string in_call() {
    const std::string call = innermost_call();
    return call.empty() ? std::string() : " in " + call;
}

// How long the command may take to record its verdict before the process
// ends regardless: the stopped thread may hold a lock the recording needs.
constexpr DWORD record_limit_ms = 5000;

DWORD WINAPI record_verdict(void* state) {
    Guarded* const g = static_cast<Guarded*>(state);
    SetEvent(g->thread_running);
    WaitForSingleObject(g->record_now, INFINITE);
    if (g->verdict == nullptr) return 0;
    try {
        g->record(*g->verdict);
    } catch (const std::exception& failed) {
        std::cerr << "the verdict could not be recorded: " << failed.what() << std::endl;
    }
    SetEvent(g->recorded);
    return 0;
}

[[noreturn]] void report_and_end(const std::string& sentence) {
    std::cout.flush();
    std::cout << sentence << "\n" << guarded->summary() << std::endl;
    std::cerr.flush();
    if (guarded->recorder != nullptr) {
        guarded->verdict = &sentence;
        SetEvent(guarded->record_now);
        if (WaitForSingleObject(guarded->recorded, record_limit_ms) == WAIT_TIMEOUT) {
            std::cerr << "the verdict could not be recorded within " << record_limit_ms / 1000 << " s." << std::endl;
        }
    }
    TerminateProcess(GetCurrentProcess(), exit_module_crashed);
    std::abort(); // not reached
}

[[noreturn]] void report_fault() {
    const Fault& f = guarded->fault;
    const char* name = fault_name(f.code);
    const std::string where = guarded->where() + in_call();
    if (!f.in_module_code) {
        const std::string what = name != nullptr ? name : "exception " + hex(f.code);
        report_and_end("module or bench crashed (" + what + " at " + code_location(f.address) + ") at " + where);
    }
    const std::string what = f.code == EXCEPTION_ILLEGAL_INSTRUCTION ? "module trapped (undefined behaviour)"
                                                                     : std::string("module crashed (") + name + ")";
    const std::string from = module_at(f.address) == nullptr ? called_from(f.stack_pointer) : std::string();
    report_and_end(what + " at " + where + " (code at " + code_location(f.address) + from + ")");
}

// Hands the fault to the guard's thread and waits there for the end: the
// faulting thread's stack may have no room left for a report.
[[noreturn]] void hand_over(const EXCEPTION_POINTERS* info, bool in_module_code) {
    if (reporting.exchange(true)) {
        for (;;) Sleep(INFINITE); // another thread reports
    }
    Fault& f = guarded->fault;
    f.code = info->ExceptionRecord->ExceptionCode;
    f.address = reinterpret_cast<uintptr_t>(info->ExceptionRecord->ExceptionAddress);
    f.stack_pointer = info->ContextRecord->Esp;
    f.in_module_code = in_module_code;
    if (GetCurrentThreadId() == guarded->watcher_thread) report_fault();
    fault_handed = true;
    SetEvent(guarded->fault_event);
    for (;;) Sleep(INFINITE);
}

LONG CALLBACK on_first_chance(EXCEPTION_POINTERS* info) {
    if (guarded == nullptr || fault_name(info->ExceptionRecord->ExceptionCode) == nullptr) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    const auto address = reinterpret_cast<uintptr_t>(info->ExceptionRecord->ExceptionAddress);
    // Module code, or code it jumped to where nothing is loaded.
    const bool module_fault = module_at(address) != nullptr || (open_depth.load() > 0 && !in_some_image(address));
    if (!module_fault) return EXCEPTION_CONTINUE_SEARCH;
    hand_over(info, true);
}

LONG WINAPI on_unhandled(EXCEPTION_POINTERS* info) {
    if (guarded == nullptr) return EXCEPTION_CONTINUE_SEARCH;
    hand_over(info, false);
}

} // namespace

// --- ModuleCallMark

ModuleCallMark::ModuleCallMark(Namer name, const void* naming) {
    const size_t depth = open_depth.load(std::memory_order_relaxed);
    if (depth < max_named_calls) open_calls[depth] = {name, naming};
    if (depth == 0) outer_call_serial.fetch_add(1, std::memory_order_relaxed);
    open_depth.store(depth + 1);
}

ModuleCallMark::~ModuleCallMark() { open_depth.store(open_depth.load(std::memory_order_relaxed) - 1); }

// --- CrashGuard

CrashGuard::CrashGuard(std::function<std::string()> where, std::function<std::string()> summary,
                       int call_limit_seconds)
    : limit_seconds_(call_limit_seconds) {
    if (guarded != nullptr) throw Error("a CrashGuard already watches this process.");
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &main_thread_, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    auto* g = new Guarded;
    g->where = std::move(where);
    g->summary = std::move(summary);
    g->fault_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g->thread_running = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    guarded = g;
    vectored_handler = AddVectoredExceptionHandler(1, on_first_chance);
    previous_filter = SetUnhandledExceptionFilter(on_unhandled);
    watcher_ = std::thread([this] { watch(); });
    WaitForSingleObject(g->thread_running, INFINITE);
}

CrashGuard::~CrashGuard() {
    stopping_ = true;
    SetEvent(guarded->fault_event);
    watcher_.join();
    CloseHandle(main_thread_);
    if (guarded->recorder != nullptr) {
        SetEvent(guarded->record_now); // with no verdict: it ends
        WaitForSingleObject(guarded->recorder, INFINITE);
        CloseHandle(guarded->recorder);
        CloseHandle(guarded->record_now);
        CloseHandle(guarded->recorded);
    }
    if (vectored_handler != nullptr) RemoveVectoredExceptionHandler(vectored_handler);
    SetUnhandledExceptionFilter(previous_filter);
    CloseHandle(guarded->fault_event);
    CloseHandle(guarded->thread_running);
    delete guarded;
    guarded = nullptr;
    vectored_handler = nullptr;
}

void CrashGuard::record_report_with(std::function<void(const std::string& sentence)> record) {
    guarded->record = std::move(record);
    if (guarded->recorder != nullptr) return;
    guarded->record_now = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    guarded->recorded = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    guarded->recorder = CreateThread(nullptr, 0, record_verdict, guarded, 0, nullptr);
    if (guarded->recorder != nullptr) WaitForSingleObject(guarded->thread_running, INFINITE);
}

// Wakes for a handed-over fault, and every tenth of a second to see whether
// the outermost open call is still the one it saw: the limit after it was
// first seen, the call is reported.
void CrashGuard::watch() {
    using clock = std::chrono::steady_clock;
    guarded->watcher_thread = GetCurrentThreadId();
    SetEvent(guarded->thread_running);
    const auto limit = std::chrono::seconds(limit_seconds_);
    uint64_t watched_serial = 0;
    clock::time_point watched_since{};
    while (true) {
        const DWORD woke = WaitForSingleObject(guarded->fault_event, 100);
        if (fault_handed.load()) report_fault();
        if (stopping_) return;
        if (woke == WAIT_OBJECT_0 || reporting.load()) continue;
        if (debugger_attached()) continue; // a call stopped at a breakpoint is no hang
        const uint64_t serial = outer_call_serial.load();
        if (open_depth.load() == 0) {
            watched_serial = 0;
            continue;
        }
        const clock::time_point now = clock::now();
        if (serial != watched_serial) {
            watched_serial = serial;
            watched_since = now;
            continue;
        }
        if (now - watched_since < limit) continue;
        SuspendThread(main_thread_);
        if (open_depth.load() == 0 || outer_call_serial.load() != serial || reporting.exchange(true)) {
            ResumeThread(main_thread_); // it returned meanwhile, or faulted
            continue;
        }
        report_hang();
    }
}

void CrashGuard::report_hang() {
    std::string code;
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL;
    if (GetThreadContext(main_thread_, &context) && module_at(context.Eip) != nullptr) {
        code = " (code at " + code_location(context.Eip) + ")";
    }
    report_and_end("module did not return within " + std::to_string(limit_seconds_) + " s at " + guarded->where() +
                   in_call() + code);
}

} // namespace bench
