#include "bench/host/module_call_options.h"

namespace bench::tool {

const OptionForm timeout_option = {"--timeout", "SECONDS",
                                   "how long one call into the module may take before it counts as hung (default 10)"};
const OptionForm no_module_entries_option = {"--no-module-entries", nullptr,
                                             "do not call the module's init and deinit entries"};

ModuleCallOptions module_call_options(const CommandLine& line) {
    ModuleCallOptions options;
    options.call_limit_seconds =
        whole_number_option(line, timeout_option.name, default_call_limit_seconds, 1, max_call_limit_seconds);
    options.module_entries = !line.has(no_module_entries_option.name);
    return options;
}

std::vector<std::string> module_call_words(const ModuleCallOptions& options) {
    std::vector<std::string> words = {timeout_option.name, std::to_string(options.call_limit_seconds)};
    if (!options.module_entries) words.push_back(no_module_entries_option.name);
    return words;
}

} // namespace bench::tool
