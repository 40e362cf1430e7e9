#include "bench/host/crash_guard.h"

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <vector>

#include "bench/tool/text.h"

namespace bench {
namespace {

struct GuardedModule {
    uintptr_t begin = 0;
    uintptr_t end = 0;
    std::string name;
};

struct Guarded {
    std::vector<GuardedModule> modules;
    std::function<std::string()> where;
    std::function<std::string()> summary;
};

Guarded* guarded = nullptr;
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

using tool::hex;

const GuardedModule* module_at(uintptr_t address) {
    for (const GuardedModule& m : guarded->modules) {
        if (address >= m.begin && address < m.end) return &m;
    }
    return nullptr;
}
bool in_module(uintptr_t address) { return module_at(address) != nullptr; }

[[noreturn]] void report_and_end(const std::string& sentence) {
    std::cout.flush();
    std::cout << sentence << "\n" << guarded->summary() << std::endl;
    std::cerr.flush();
    TerminateProcess(GetCurrentProcess(), exit_module_crashed);
    std::abort(); // not reached
}

std::string location(uintptr_t address) {
    if (const GuardedModule* m = module_at(address)) return m->name + "+" + hex(address - m->begin);
    return hex(address);
}

LONG CALLBACK on_first_chance(EXCEPTION_POINTERS* info) {
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    const auto address = reinterpret_cast<uintptr_t>(info->ExceptionRecord->ExceptionAddress);
    const char* name = fault_name(code);
    if (guarded == nullptr || name == nullptr || !in_module(address)) return EXCEPTION_CONTINUE_SEARCH;
    const std::string what = code == EXCEPTION_ILLEGAL_INSTRUCTION ? "module trapped (undefined behaviour)"
                                                                   : std::string("module crashed (") + name + ")";
    report_and_end(what + " at " + guarded->where() + " (code at " + location(address) + ")");
}

LONG WINAPI on_unhandled(EXCEPTION_POINTERS* info) {
    if (guarded == nullptr) return EXCEPTION_CONTINUE_SEARCH;
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    const auto address = reinterpret_cast<uintptr_t>(info->ExceptionRecord->ExceptionAddress);
    const char* name = fault_name(code);
    const std::string what = name != nullptr ? name : "exception " + hex(code);
    report_and_end("module or bench crashed (" + what + " at " + location(address) + ") at " + guarded->where());
}

} // namespace

CrashGuard::CrashGuard(const Module& module, std::function<std::string()> where, std::function<std::string()> summary)
    : CrashGuard(std::vector<const Module*>{&module}, std::move(where), std::move(summary)) {}

CrashGuard::CrashGuard(const std::vector<const Module*>& modules, std::function<std::string()> where,
                       std::function<std::string()> summary) {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &main_thread_, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    auto* g = new Guarded;
    for (const Module* module : modules) {
        const auto begin = reinterpret_cast<uintptr_t>(module->handle());
        g->modules.push_back({begin, begin + module->image().size_of_image,
                              std::filesystem::path(module->path()).filename().string()});
    }
    g->where = std::move(where);
    g->summary = std::move(summary);
    guarded = g;
    vectored_handler = AddVectoredExceptionHandler(1, on_first_chance);
    previous_filter = SetUnhandledExceptionFilter(on_unhandled);
    watcher_ = std::thread([this] { watch_calls(); });
}

CrashGuard::~CrashGuard() {
    stopping_ = true;
    watcher_.join();
    CloseHandle(main_thread_);
    if (vectored_handler != nullptr) RemoveVectoredExceptionHandler(vectored_handler);
    SetUnhandledExceptionFilter(previous_filter);
    delete guarded;
    guarded = nullptr;
    vectored_handler = nullptr;
}

void CrashGuard::call_started() {
    call_started_at_ = std::chrono::steady_clock::now().time_since_epoch().count();
    in_call_ = true;
}

void CrashGuard::call_finished() { in_call_ = false; }

// The calling thread is stopped before the report reads where it stands.
void CrashGuard::watch_calls() {
    using clock = std::chrono::steady_clock;
    const auto limit = std::chrono::seconds(call_limit_seconds);
    while (!stopping_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!in_call_) continue;
        const clock::time_point started{clock::duration(call_started_at_.load())};
        if (clock::now() - started < limit || !in_call_) continue;
        SuspendThread(main_thread_);
        if (!in_call_ || clock::time_point{clock::duration(call_started_at_.load())} != started) {
            ResumeThread(main_thread_); // it returned meanwhile
            continue;
        }
        report_and_end("module did not return within " + std::to_string(call_limit_seconds) + " s at " +
                       guarded->where());
    }
}

} // namespace bench
