// `gaugebench perf`: what a gauge module costs per frame.
//
//     perf [--runs N] [--json] MODULE.gau|DIR ...      (a folder: every .gau in it)
//
// For each module it prints, per function the host calls in it and for a
// whole frame, the module's own cost per call with panel services and sound
// library doing nothing, beside a baseline of the same calls into
// do-nothing functions, their ratio and the spread over N runs; the heap
// calls the module made during frames, which must be none; and the cost of a
// whole frame with the real host, drawing included, as frames per second.
//
// A ratio near 1 means the entry costs what its calls alone cost, the limit
// for a routine that is one service call; differences of a nanosecond or two
// (ratios from about 0.7 to 1.5 on a thin routine) are below what timing
// calls of a few nanoseconds can resolve.
//
// Exit status: 0 when every module was measured and made no heap call
// during frames, 1 when one made heap calls during frames, 2 for a bad
// command line, a file that is no gauge module, or a gauge that faulted,
// 3 when a module crashed, trapped or hung (the run stops with one sentence).
// Timing figures never change the status.
#pragma once

#include <iosfwd>

#include "bench/tool/command.h"

namespace bench::perf {

extern const tool::CommandForm perf_form;
// The command, with the words after "perf".
int run_perf(const tool::Arguments& args, std::ostream& out, std::ostream& err);

} // namespace bench::perf
