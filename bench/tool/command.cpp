#include "bench/tool/command.h"

#include <windows.h>

#include <algorithm>
#include <exception>
#include <ostream>

#include "bench/tool/error.h"
#include "bench/tool/exit_codes.h"
#include "bench/tool/values.h"

namespace bench::tool {
namespace {

const OptionForm help_option = {"--help", nullptr, "print this text"};

bool asks_for_help(const Arguments& args) {
    return std::any_of(args.begin(), args.end(), [](const std::string& word) { return word == "--help" || word == "-h"; });
}

bool is_option_word(const std::string& word) { return word.size() >= 2 && word[0] == '-'; }

const OptionForm* option_named(const CommandForm& form, const std::string& name) {
    for (const OptionForm& option : form.options) {
        if (name == option.name) return &option;
    }
    return nullptr;
}

std::string option_column(const OptionForm& option) {
    return std::string(option.name) + (option.value != nullptr ? std::string(" ") + option.value : "");
}

void check_argument_count(const CommandLine& line, const CommandForm& form) {
    const size_t count = line.positional.size();
    if (count < form.min_arguments) throw UsageError(std::string(form.arguments_rule) + ".");
    if (count > form.max_arguments) {
        throw UsageError(std::string(form.arguments_rule) + "; '" + line.positional[form.max_arguments] +
                         "' is one too many.");
    }
}

} // namespace

std::string CommandLine::value(const std::string& name, const std::string& fallback) const {
    auto found = options.find(name);
    return found == options.end() ? fallback : found->second.back();
}

const std::vector<std::string>& CommandLine::values(const std::string& name) const {
    static const std::vector<std::string> none;
    auto found = options.find(name);
    return found == options.end() ? none : found->second;
}

std::string usage(const CommandForm& form) {
    std::string text;
    for (size_t i = 0; i < form.synopses.size(); ++i) {
        text += std::string(i == 0 ? "usage: " : "       ") + "gaugebench " + form.name + " " + form.synopses[i] + "\n";
    }
    text += std::string(form.summary) + "\n";
    size_t width = option_column(help_option).size();
    for (const OptionForm& option : form.options) width = std::max(width, option_column(option).size());
    text += "options:\n";
    auto add_option = [&](const OptionForm& option) {
        const std::string column = option_column(option);
        text += "  " + column + std::string(width + 2 - column.size(), ' ') + option.help + "\n";
    };
    for (const OptionForm& option : form.options) add_option(option);
    add_option(help_option);
    text += std::string("exit status: ") + form.exit_status + "\n";
    return text;
}

CommandLine parse_command_line(const Arguments& args, const CommandForm& form) {
    CommandLine line;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (!is_option_word(word)) {
            line.positional.push_back(word);
            continue;
        }
        const size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        const OptionForm* option = option_named(form, name);
        if (option == nullptr) throw UsageError("Unknown option '" + name + "'.");
        if (option->value == nullptr) {
            if (equals != std::string::npos) throw UsageError(name + " takes no value.");
            line.options[name].push_back("");
            continue;
        }
        if (equals != std::string::npos) {
            line.options[name].push_back(word.substr(equals + 1));
            continue;
        }
        const std::string needs = name + " needs a value (" + option->value + ")";
        if (i + 1 == args.size()) throw UsageError(needs + ".");
        const std::string& value = args[i + 1];
        if (is_option_word(value) && option_named(form, value.substr(0, value.find('='))) != nullptr) {
            throw UsageError(needs + ", not the option " + value + ".");
        }
        line.options[name].push_back(value);
        ++i;
    }
    check_argument_count(line, form);
    return line;
}

int32_t whole_number_option(const CommandLine& line, const std::string& name, int32_t fallback, int32_t min,
                            int32_t max) {
    if (!line.has(name)) return fallback;
    const std::string given = line.value(name);
    if (auto number = parse_int(given, min, max)) return *number;
    throw UsageError(name + " takes a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                     ", not '" + given + "'.");
}

const OptionForm debug_option = {"--debug", nullptr,
                                  "start the bench under gdb (the launcher runs i686-w64-mingw32-gdb; docs/debugging.md)"};
const OptionForm debug_server_option = {
    "--debug-server", nullptr, "start the bench ready for a debugger and print what an editor needs to attach"};
const OptionForm break_option = {"--break", "FUNCTION|FILE:LINE",
                                 "with --debug: stop there (repeatable); otherwise gdb stops at a crash"};

namespace {

// --debug reaches the bench itself only when it was not started by the launcher.
void check_debug_options(const CommandLine& line) {
    const bool asked = line.has(debug_option.name) || line.has(debug_server_option.name) || line.has(break_option.name);
    if (asked && IsDebuggerPresent() == 0) {
        throw UsageError("--debug, --debug-server and --break are the launcher's: run the command through "
                         "`gaugebench` (tools/gaugebench, beside gaugebench.exe), which starts the bench under gdb.");
    }
}

} // namespace

int run_subcommand(const CommandForm& form, const Arguments& args, std::ostream& out, std::ostream& err,
                   const std::function<int(const CommandLine&)>& body) {
    const std::string prefix = std::string("gaugebench ") + form.name + ": ";
    if (asks_for_help(args)) {
        out << usage(form);
        return exit_passed;
    }
    try {
        const CommandLine line = parse_command_line(args, form);
        check_debug_options(line);
        return body(line);
    } catch (const UsageError& problem) {
        err << prefix << problem.what() << "\n" << usage(form);
    } catch (const std::exception& fault) {
        err << prefix << fault.what() << "\n";
    }
    return exit_unusable;
}

std::string overview(const std::vector<Subcommand>& commands) {
    std::string text = "usage: gaugebench COMMAND ...; gaugebench COMMAND --help tells one command's options, "
                       "gaugebench --version the kit's version\n";
    for (const Subcommand& command : commands) {
        for (const char* synopsis : command.form->synopses) {
            text += std::string("  gaugebench ") + command.form->name + " " + synopsis + "\n";
        }
        text += std::string("      ") + command.form->summary + "\n";
    }
    return text;
}

} // namespace bench::tool
