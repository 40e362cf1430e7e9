#include "bench/cli/command_line.h"

namespace gaugebench {

std::string CommandLine::value(const std::string& name, const std::string& fallback) const {
    auto found = options.find(name);
    return found == options.end() ? fallback : found->second.back();
}

const std::vector<std::string>& CommandLine::values(const std::string& name) const {
    static const std::vector<std::string> none;
    auto found = options.find(name);
    return found == options.end() ? none : found->second;
}

std::optional<CommandLine> parse_command_line(const std::vector<std::string>& args,
                                              const std::vector<OptionForm>& forms, std::string& error) {
    CommandLine line;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word.size() < 2 || word[0] != '-') {
            line.positional.push_back(word);
            continue;
        }
        const OptionForm* form = nullptr;
        for (const OptionForm& candidate : forms) {
            if (word == candidate.name) form = &candidate;
        }
        if (!form) {
            error = "unknown option '" + word + "'";
            return std::nullopt;
        }
        if (!form->takes_value) {
            line.options[word].push_back("");
            continue;
        }
        if (i + 1 == args.size()) {
            error = "option " + word + " needs a value";
            return std::nullopt;
        }
        line.options[word].push_back(args[++i]);
    }
    return line;
}

} // namespace gaugebench
