// The text of `gaugebench perf`: a table per module, then a summary line
// per module.
#pragma once

#include <iosfwd>
#include <vector>

#include "bench/perf/measure.h"

namespace bench::perf {

void print_module(std::ostream& out, const ModuleFigures& figures, const MeasureOptions& options);
void print_summary(std::ostream& out, const std::vector<ModuleFigures>& modules);

} // namespace bench::perf
