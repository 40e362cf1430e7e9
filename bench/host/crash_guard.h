// Turns a module's death or hang into a report. A checked build traps on
// undefined behaviour with an illegal instruction; under Wine, as on Windows,
// that is a structured exception that would end the process without a word.
// While a CrashGuard lives, such an exception (or any other fatal one), or a
// call into the module that does not return, ends the run with a sentence
// saying where it happened, the figures so far, and exit code
// `exit_module_crashed`.
//   - A fault inside the module's image, caught first-hand by a vectored
//     handler: "module trapped (undefined behaviour) at frame F during CALL"
//     for an illegal instruction, "module crashed (access violation) ..." for
//     the others.
//   - A fault anywhere else that nothing handles (a module calling a services
//     entry the host left null lands at address 0): caught by the unhandled-
//     exception filter and reported the same way.
//   - A call that has not returned after `call_limit_seconds` (a loop that a
//     NaN or an infinity never ends): "module did not return within S s at
//     frame F during CALL".
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/host/gauge_host.h"
#include "bench/tool/exit_codes.h"

namespace bench {

using tool::exit_module_crashed;
constexpr int call_limit_seconds = 10;

class CrashGuard {
public:
    // `where` says where the run stands ("frame 12 during update");
    // `summary` gives the closing figures. Both are called only on a crash or
    // a hang, from the thread that ends the process.
    CrashGuard(const Module& module, std::function<std::string()> where, std::function<std::string()> summary);
    // The same for every module of a panel.
    CrashGuard(const std::vector<const Module*>& modules, std::function<std::string()> where,
               std::function<std::string()> summary);
    ~CrashGuard();
    CrashGuard(const CrashGuard&) = delete;
    CrashGuard& operator=(const CrashGuard&) = delete;

    // Brackets each call that may run module code, for the hang watch.
    void call_started();
    void call_finished();

private:
    void watch_calls();

    void* main_thread_ = nullptr; // a real handle to the thread that makes the calls
    std::atomic<bool> in_call_{false};
    std::atomic<int64_t> call_started_at_{0}; // steady_clock ticks
    std::atomic<bool> stopping_{false};
    std::thread watcher_;
};

} // namespace bench
