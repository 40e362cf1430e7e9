// `gaugebench stress MODULE.gau [--frames N] [--seed S] [--gauge NAME]`:
// drives a gauge through N frames of hostile input and checks after every
// call that it keeps to the host's interface (bench/stress/stress_run.h lists
// the checks). Prints each violation as one line, then the figures: frames,
// calls, checks, violations and frames per second, and how to replay the run.
//
// `argv[0]` is the command word ("stress") and is skipped; from
// `gaugebench stress ...` call run_stress(argc - 1, argv + 1).
// Exit code: 0 no violation, 1 violations, 2 a bad command line or a file that
// is not a gauge module (or whose gauge cannot be installed), 3 the module
// trapped or crashed (a checked build traps on undefined behaviour).
#pragma once

#include <string>

int run_stress(int argc, char** argv);

namespace bench::stress {
// The usage lines of the command.
std::string stress_usage();
} // namespace bench::stress
