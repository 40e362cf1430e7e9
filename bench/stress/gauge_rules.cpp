#include "bench/stress/gauge_rules.h"

#include <filesystem>
#include <string_view>

#include "bench/tool/line_words.h"
#include "bench/tool/text.h"
#include "bench/tool/values.h"

namespace bench::stress {
namespace {

using tool::parse_id;

const char* const rule_forms =
    "`gauge NAME`, `event ID VALUES`, `hidden-bit RESOURCE...` or `variable ID...`";

// The words of a line as every input file of the bench has them, a comment
// starting at any `#`.
std::vector<std::string> words_of(std::string_view line) {
    std::vector<std::string> words;
    for (tool::Word& word : tool::split_words(tool::without_comment(line, tool::Comments::anywhere))) {
        words.push_back(std::move(word.text));
    }
    return words;
}

// "N" or "MIN..MAX"; false for anything else.
bool parse_values(const std::string& text, AllowedEvent& event) {
    const size_t dots = text.find("..");
    auto min = parse_id(text.substr(0, dots));
    auto max = dots == std::string::npos ? min : parse_id(text.substr(dots + 2));
    if (!min || !max || *min > *max) return false;
    event.min_value = *min;
    event.max_value = *max;
    return true;
}

class RulesReader {
public:
    RulesReader(const std::string& file, RulesParse& parse) : file_(file), parse_(parse) {}

    void read_line(int line, const std::vector<std::string>& words) {
        line_ = line;
        const std::string& rule = words[0];
        if (rule == "gauge") return read_gauge(words);
        if (rule == "event") return read_event(words);
        if (rule == "hidden-bit") return read_hidden_bits(words);
        if (rule == "variable") return read_variables(words);
        error(tool::quoted(rule, '`') + " is no rule; a line is " + rule_forms);
    }

private:
    void error(const std::string& what) { parse_.errors.push_back(tool::located(file_, line_, what)); }

    void read_gauge(const std::vector<std::string>& words) {
        if (words.size() < 2) return error("expected `gauge NAME`: NAME is missing");
        if (!parse_.rules.gauge.empty()) return error("a second `gauge` line; one rules file is for one gauge");
        std::string name = words[1];
        for (size_t i = 2; i < words.size(); ++i) name += " " + words[i];
        parse_.rules.gauge = name;
    }

    void read_event(const std::vector<std::string>& words) {
        const char* form = "expected `event ID VALUES`, such as `event 0x100FA 0..16383` or `event 0x10169 0`";
        if (words.size() != 3) return error(std::string(form) + (words.size() < 3 ? ": VALUES is missing" : ": the line has more"));
        AllowedEvent event{};
        auto id = parse_id(words[1]);
        if (!id) return error(std::string(form) + ": " + tool::quoted(words[1]) + " is no event id");
        event.event_id = *id;
        if (!parse_values(words[2], event)) {
            return error(std::string(form) + ": " + tool::quoted(words[2]) + " is neither a value nor MIN..MAX with MIN at most MAX");
        }
        parse_.rules.code_events.push_back(event);
    }

    void read_hidden_bits(const std::vector<std::string>& words) {
        if (words.size() < 2) return error("expected `hidden-bit RESOURCE...`: no resource is given");
        for (size_t i = 1; i < words.size(); ++i) {
            auto resource = tool::parse_int(words[i], 0, INT32_MAX);
            if (!resource) return error("expected `hidden-bit RESOURCE...`: " + tool::quoted(words[i]) + " is no bitmap resource number");
            parse_.rules.hidden_bit_resources.push_back(*resource);
        }
    }

    void read_variables(const std::vector<std::string>& words) {
        if (words.size() < 2) return error("expected `variable ID...`: no variable is given");
        if (!parse_.rules.variables) parse_.rules.variables.emplace();
        for (size_t i = 1; i < words.size(); ++i) {
            auto id = parse_id(words[i]);
            if (!id) return error("expected `variable ID...`: " + tool::quoted(words[i]) + " is no variable id");
            parse_.rules.variables->insert(*id);
        }
    }

    const std::string& file_;
    RulesParse& parse_;
    int line_ = 0;
};

} // namespace

RulesParse parse_rules(const std::string& text, const std::string& file) {
    RulesParse parse;
    parse.rules.file = file;
    RulesReader reader(file, parse);
    int number = 0;
    for (std::string_view line : tool::split_lines(text)) {
        ++number;
        try {
            const std::vector<std::string> words = words_of(line);
            if (!words.empty()) reader.read_line(number, words);
        } catch (const tool::LineError& bad) {
            parse.errors.push_back(tool::located(file, number, bad.what()));
        }
    }
    return parse;
}

std::optional<std::string> rules_file_for(const std::string& module_path, const std::string& explicit_file) {
    if (!explicit_file.empty()) return explicit_file;
    std::filesystem::path beside(module_path);
    beside.replace_extension(".rules");
    std::error_code ignored;
    if (std::filesystem::is_regular_file(beside, ignored)) return beside.string();
    return std::nullopt;
}

} // namespace bench::stress
