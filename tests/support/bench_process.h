// Runs gaugebench.exe as a gauge author does, in a process of its own, with a
// time limit: a bench that hangs is stopped and reported as such.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stress_test {

struct BenchRun {
    bool finished = false;  // false: still running at the time limit, and stopped
    uint32_t exit_code = 0;
    std::string out;
    std::string err;
};

// Runs gaugebench.exe with `args`; output is captured in files under `work_dir`.
BenchRun run_gaugebench(const std::vector<std::string>& args, const std::string& work_dir, uint32_t seconds = 30);

// Whether the exit code is one gaugebench gives itself (0 to 3), not a crash.
bool is_bench_exit_code(uint32_t exit_code);

} // namespace stress_test
