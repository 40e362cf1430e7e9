// The options of every command that runs module code: how long one call into
// the module may take before the bench calls it a hang, and whether the host
// calls the module's own init and deinit entries.
#pragma once

#include <string>
#include <vector>

#include "bench/host/crash_guard.h"
#include "bench/tool/command.h"

namespace bench::tool {

struct ModuleCallOptions {
    int call_limit_seconds = default_call_limit_seconds;
    bool module_entries = true;
};

// --timeout SECONDS and --no-module-entries, for a command's form.
extern const OptionForm timeout_option;
extern const OptionForm no_module_entries_option;

// The two options of `line`; throws UsageError for a bad --timeout.
ModuleCallOptions module_call_options(const CommandLine& line);

// The words that give `options` to another gaugebench command line (the live
// host process).
std::vector<std::string> module_call_words(const ModuleCallOptions& options);

} // namespace bench::tool
