// Runs gaugebench.exe as a gauge author does, in a process of its own, with a
// time limit: a bench that hangs is stopped and reported as such.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace gauge_test {

struct BenchRun {
    bool finished = false;  // false: still running at the time limit, and stopped
    uint32_t exit_code = 0;
    std::string out;
    std::string err;
};

// Runs gaugebench.exe with `args`, in the folder `cwd` when one is given;
// output is captured in files under `work_dir`. A run still going after
// `seconds` is stopped and comes back unfinished.
BenchRun run_gaugebench(const std::vector<std::string>& args, const std::string& work_dir, uint32_t seconds = 30,
                        const std::string& cwd = {});

// The whole content of a file; empty if it cannot be read.
std::string read_file(const std::filesystem::path& path);

// Whether the exit code is one gaugebench gives itself (0 to 3), not a crash.
bool is_bench_exit_code(uint32_t exit_code);

} // namespace gauge_test
