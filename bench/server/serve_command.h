// `gaugebench serve PANEL|MODULE`: the live bench (docs/live-bench.md).
#pragma once

#include <iosfwd>

#include "bench/tool/command.h"

namespace live {

extern const bench::tool::CommandForm serve_form;

int serve_command(const bench::tool::Arguments& args, std::ostream& out, std::ostream& err);

} // namespace live
