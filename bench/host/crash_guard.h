// Turns a module's death or hang into one sentence. A checked build traps on
// undefined behaviour with an illegal instruction; under Wine, as on Windows,
// that is a structured exception that would end the process with the
// debugger's dump, or without a word. While a CrashGuard lives, such an
// exception (or any other fatal one), or a call into module code that does
// not return, ends the process with one sentence saying where it happened,
// the figures so far, and exit code `exit_module_crashed`:
//   - A fault in the code of a loaded module, or a jump out of it to an
//     address where no code is mapped, caught first-hand by a vectored
//     handler: "module trapped (undefined behaviour) at WHERE in CALL (code at
//     M.gau+0x1A2B, function+0x1B)" for an illegal instruction, "module
//     crashed (breakpoint) ..." and the like for the others.
//   - A fault anywhere else that nothing handles (a module handing a service
//     a bad pointer): "module or bench crashed (access violation at ...) at
//     WHERE in CALL".
//   - A call into module code that has not returned after the guard's limit
//     (a loop that a NaN never ends): "module did not return within S s at
//     WHERE in CALL (code at ...)", within the limit and a tenth of a second.
// WHERE is what the command says of its position ("line 3 of my.scn", "frame
// 12 during update"); CALL names the innermost module call open at that
// moment ("the callback of element 1 (string, ...) of gauge "X"", "the module
// init entry of M.gau"). A function name is given where the module's link map
// (M.map) lies beside it.
//
// The report is written by the guard's own thread: the thread that faulted
// waits (its stack may be spent, as after unbounded recursion), a hung one is
// suspended. Every module loaded while the guard lives is watched, so a
// command makes its guard before it loads anything.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "bench/tool/exit_codes.h"

namespace bench {

using tool::exit_module_crashed;
// How long one call into module code may take before the guard calls it a hang.
constexpr int default_call_limit_seconds = 10;
constexpr int max_call_limit_seconds = 24 * 3600;

class CrashGuard {
public:
    // `where` says where the run stands ("frame 12 during update");
    // `summary` gives the closing figures (and may record the verdict). Both
    // are called only on a crash or a hang, from the guard's thread, while
    // the thread that makes the module calls is stopped.
    CrashGuard(std::function<std::string()> where, std::function<std::string()> summary,
               int call_limit_seconds = default_call_limit_seconds);
    ~CrashGuard();
    CrashGuard(const CrashGuard&) = delete;
    CrashGuard& operator=(const CrashGuard&) = delete;

    int call_limit_seconds() const { return limit_seconds_; }

    // Has `record` called with the report's sentence before the process
    // ends, so that a command leaves its verdict behind (run's result.json).
    // It runs after the report is printed, on a thread of its own started
    // here (a thread started at the report could not run while the stopped
    // thread holds the loader's lock), and the process ends when it returns
    // or after 5 s, whichever comes first.
    void record_report_with(std::function<void(const std::string& sentence)> record);

private:
    void watch();
    [[noreturn]] void report_hang();

    void* main_thread_ = nullptr; // a real handle to the thread that makes the calls
    int limit_seconds_;
    std::atomic<bool> stopping_{false};
    std::thread watcher_;
};

// Marks a call into module code while it lives. The guard times the
// outermost mark (one host call into the module, whatever it calls back),
// and a report names the innermost. `name(naming)` gives the call's name
// ("the update routine of gauge "X""); it is asked only for a report, so a
// mark costs a few stores. Calls are marked on one thread, nested.
class ModuleCallMark {
public:
    using Namer = std::string (*)(const void*);
    ModuleCallMark(Namer name, const void* naming);
    ~ModuleCallMark();
    ModuleCallMark(const ModuleCallMark&) = delete;
    ModuleCallMark& operator=(const ModuleCallMark&) = delete;
};

// The same for a call named by a string that outlives it.
class NamedModuleCall {
public:
    explicit NamedModuleCall(const std::string& name)
        : mark_([](const void* n) { return *static_cast<const std::string*>(n); }, &name) {}

private:
    ModuleCallMark mark_;
};

} // namespace bench
