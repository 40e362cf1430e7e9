// `gaugebench stress MODULE.gau [--frames N] [--seed S] [--gauge NAME]`:
// drives a gauge through N frames of hostile input and checks after every
// call that it keeps to the host's interface (bench/stress/stress_run.h lists
// the checks). Prints each violation as one line, then the figures: frames,
// calls, checks, violations and frames per second, and how to replay the run.
// Exit code: 0 no violation, 1 violations, 2 a bad command line or a file that
// is not a gauge module (or whose gauge cannot be installed), 3 the module
// trapped or crashed (a checked build traps on undefined behaviour).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "bench/host/gauge_host.h"
#include "bench/stress/gauge_rules.h"
#include "bench/stress/stress_run.h"
#include "bench/tool/command.h"
#include "bench/host/module_call_options.h"

namespace bench::stress {

extern const tool::CommandForm stress_form;
// The command, with the words after "stress".
int stress_command(const tool::Arguments& args, std::ostream& out, std::ostream& err);
// The command on a module file, its line already read against stress_form.
int stress_module(const tool::CommandLine& line, std::ostream& out, std::ostream& err);

// What the command line asks for; `module` is the file it names (a module or
// a panel file).
struct StressRequest {
    std::string module;
    std::string gauge;
    int32_t frames = 0;
    uint32_t seed = 0;
    std::string rules; // --rules FILE; empty: NAME.rules beside the module, if any
    bool relocate = false;
    std::string violations = "stress-violations"; // --violations DIR: the shrunk scenarios
    std::string coverage_curve;                   // --coverage-curve FILE: edges reached by frame, CSV
    tool::ModuleCallOptions calls; // --timeout, --no-module-entries
};
StressRequest read_stress_request(const tool::CommandLine& line);
// "replay: gaugebench stress FILE --frames N --seed S ..."
std::string replay_line(const StressRequest& request);

// The rules of `gauge_name` of the module at `module_path`: the file
// `rules_option` names, else NAME.rules beside the module, else none, with a
// note to `out` saying what that leaves unchecked. Throws Error after
// printing every bad line of a rules file to `err`.
GaugeRules stress_rules(const std::string& module_path, const std::string& rules_option,
                        const std::string& gauge_name, std::ostream& out, std::ostream& err);

// "F frames, C calls, ... frames/s".
std::string figures_text(const StressFigures& figures);
// The most stack each entry point used, deepest first.
std::string stack_report(const Host& host);

} // namespace bench::stress
