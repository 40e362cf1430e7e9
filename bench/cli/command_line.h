// Splits a subcommand's words into positional arguments and options.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace gaugebench {

struct OptionForm {
    const char* name;  // "--out", "-o"
    bool takes_value;
};

struct CommandLine {
    std::vector<std::string> positional;
    std::map<std::string, std::vector<std::string>> options; // values in order; flags hold one ""

    bool has(const std::string& name) const { return options.count(name) > 0; }
    // The last value given for `name`, or `fallback`.
    std::string value(const std::string& name, const std::string& fallback = {}) const;
    const std::vector<std::string>& values(const std::string& name) const;
};

// Empty with `error` set for an unknown option or an option without its value.
std::optional<CommandLine> parse_command_line(const std::vector<std::string>& args,
                                              const std::vector<OptionForm>& forms, std::string& error);

} // namespace gaugebench
