// `gaugebench stress PANEL.panel`: every gauge of a panel file stressed at
// once in one host, each with its own rules (NAME.rules beside its module)
// and its own checks after every call, as `stress MODULE.gau` stresses one.
// A panel frame: every gauge's update, then every generate, then every draw,
// in placement order, the hostile values fed into the one variable store;
// then each gauge's mouse actions in its own pixels, its failures and
// kill-and-install cycles. Each violation names its gauge; the figures are
// printed per gauge and in all. A module file goes to the module's stress
// unchanged.
#pragma once

#include <iosfwd>

#include "bench/tool/command.h"

namespace bench::panels {

// The stress command for a module or a panel file (stress_form's words).
int stress_command(const tool::Arguments& args, std::ostream& out, std::ostream& err);

} // namespace bench::panels
