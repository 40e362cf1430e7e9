// `gaugebench stress MODULE.gau [--frames N] [--seed S] [--gauge NAME]`:
// drives a gauge through N frames of hostile input and checks after every
// call that it keeps to the host's interface (bench/stress/stress_run.h lists
// the checks). Prints each violation as one line, then the figures: frames,
// calls, checks, violations and frames per second, and how to replay the run.
// Exit code: 0 no violation, 1 violations, 2 a bad command line or a file that
// is not a gauge module (or whose gauge cannot be installed), 3 the module
// trapped or crashed (a checked build traps on undefined behaviour).
#pragma once

#include <iosfwd>

#include "bench/tool/command.h"

namespace bench::stress {

extern const tool::CommandForm stress_form;
// The command, with the words after "stress".
int stress_command(const tool::Arguments& args, std::ostream& out, std::ostream& err);

} // namespace bench::stress
