// `gaugebench check PANEL.panel`: every module a panel file names checked as
// `check MODULE.gau` checks it (before any of its code runs), then, when all
// of them pass, every placement: the panel loaded into a host, each gauge's
// line, place and size, or the sentence that refuses it. A module file goes
// to the module check unchanged.
#pragma once

#include <iosfwd>

#include "bench/tool/command.h"

namespace bench::panels {

// The check command for a module or a panel file (check_form's words).
int check_command(const tool::Arguments& args, std::ostream& out, std::ostream& err);

} // namespace bench::panels
