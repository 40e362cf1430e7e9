// The gaugebench subcommands. Each takes the words after its own name and
// returns the process exit code:
//   0  everything asked for was done and every expectation passed
//   1  the run finished but an expectation failed
//   2  nothing (or not everything) could be done: bad command line, bad
//      scenario line, a file that is not a gauge module, an unwritable output
#pragma once

#include <string>
#include <vector>

namespace gaugebench {

constexpr int exit_passed = 0;
constexpr int exit_failed = 1;
constexpr int exit_unusable = 2;
// 3, bench::exit_module_crashed: the module trapped or crashed (bench/host/crash_guard.h).

int show_command(const std::vector<std::string>& args);
int run_command(const std::vector<std::string>& args);

// The usage text of every subcommand.
std::string usage();

} // namespace gaugebench
