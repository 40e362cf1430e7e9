// The gaugebench subcommands that draw and run a gauge: show and run.
// Each takes the words after its own name and the output streams, and returns
// its exit code (bench/tool/exit_codes.h); `run` exits 1 when an expectation
// failed.
#pragma once

#include <iosfwd>

#include "bench/tool/command.h"

namespace gaugebench {

extern const bench::tool::CommandForm show_form;
extern const bench::tool::CommandForm run_form;

int show_command(const bench::tool::Arguments& args, std::ostream& out, std::ostream& err);
int run_command(const bench::tool::Arguments& args, std::ostream& out, std::ostream& err);

} // namespace gaugebench
