// What every gaugebench subcommand shares: its form (synopsis, options,
// arguments, exit status), the parsing of its words, its --help, and the one
// place where a failure becomes a message and an exit code.
//
// A subcommand is a function of the words after its name and the two output
// streams; it returns its exit code (exit_codes.h):
//     int check_command(const Arguments& args, std::ostream& out, std::ostream& err);
// It starts with run_subcommand(), which answers --help, parses the words,
// and turns what its body throws into text:
//     --help or -h          the usage to `out`, exit_passed
//     UsageError            "gaugebench NAME: sentence", then the usage, to `err`; exit_unusable
//     Error (or any other)  "gaugebench NAME: sentence" to `err`; exit_unusable
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace bench::tool {

using Arguments = std::vector<std::string>;

struct OptionForm {
    const char* name;  // "--out", "-o"
    const char* value; // the value's name in the usage ("DIR"); null for a flag
    const char* help;  // one line for the usage
};

// The options of a command that runs module code under the debugger. The
// launcher (tools/gaugebench) acts on them: it starts the bench under gdb and
// passes them on, and the bench ignores them once a debugger is attached.
// Without one, run_subcommand refuses them with a sentence that names the launcher.
extern const OptionForm debug_option;
extern const OptionForm debug_server_option;
extern const OptionForm break_option;

struct CommandForm {
    const char* name;                  // "check"
    std::vector<const char*> synopses; // each after "gaugebench NAME ": "[--json] MODULE.gau"
    const char* summary;               // what the command does, one sentence
    std::vector<OptionForm> options;   // --help is every command's and not listed here
    size_t min_arguments;              // words that are not options
    size_t max_arguments;
    const char* arguments_rule;        // said when their count is wrong: "check takes one module file"
    const char* exit_status;           // what the exit codes mean for this command
};

struct CommandLine {
    Arguments positional;
    std::map<std::string, std::vector<std::string>> options; // values in order; flags hold one ""

    bool has(const std::string& name) const { return options.count(name) > 0; }
    // The last value given for `name`, or `fallback`.
    std::string value(const std::string& name, const std::string& fallback = {}) const;
    const std::vector<std::string>& values(const std::string& name) const;
};

// The command's usage: synopses, summary, options, exit status.
std::string usage(const CommandForm& form);

// Splits `args` into positional words and options ("--only NAME" or
// "--only=NAME"). Throws UsageError for an unknown option, an option without
// its value, or a count of positional words outside the form's.
CommandLine parse_command_line(const Arguments& args, const CommandForm& form);

// The option `name` as a whole number from `min` to `max`, `fallback` when it
// is not given. Throws UsageError for anything else.
int32_t whole_number_option(const CommandLine& line, const std::string& name, int32_t fallback, int32_t min,
                            int32_t max);

// Runs a subcommand's `body` on its parsed command line, as the header says.
int run_subcommand(const CommandForm& form, const Arguments& args, std::ostream& out, std::ostream& err,
                   const std::function<int(const CommandLine&)>& body);

using CommandFunction = int (*)(const Arguments& args, std::ostream& out, std::ostream& err);

struct Subcommand {
    const CommandForm* form;
    CommandFunction run;
};

// The top-level usage: every subcommand's synopses and summary.
std::string overview(const std::vector<Subcommand>& commands);

} // namespace bench::tool
