// The exit codes of every gaugebench command. A command documents what each
// one means for it in its usage text; the meanings below hold for all.
#pragma once

namespace bench::tool {

// Everything asked for was done and every expectation or check passed.
constexpr int exit_passed = 0;
// The work was done, but the module failed it: an expectation, a check,
// a stress rule, a heap call during frames.
constexpr int exit_failed = 1;
// Nothing, or not everything, could be done: a bad command line, a bad
// input file, a file that is not a gauge module, an unwritable output.
constexpr int exit_unusable = 2;
// The module trapped (a checked build's undefined behaviour), crashed or
// hung; the process ends with a report of where (bench/host/crash_guard.h).
constexpr int exit_module_crashed = 3;

} // namespace bench::tool
