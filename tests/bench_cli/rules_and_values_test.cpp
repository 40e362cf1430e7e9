// Event rules and the bench's number reading: pure functions over tables.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "bench/scenario/rules.h"
#include "bench/tool/text.h"
#include "bench/tool/values.h"

namespace gaugebench {
namespace {

using namespace bench::tool;

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

struct RuleCase {
    const char* name;
    EventRule rule;
    double current;
    uint32_t event_value;
    double expected;
};

void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.name; }

const RuleCase rule_cases[] = {
    {"set", {1, 123, RuleSet{5.5}}, 0.0, 0, 5.5},
    {"toggle_zero", {1, 123, RuleToggle{}}, 0.0, 0, 1.0},
    {"toggle_negative_zero", {1, 123, RuleToggle{}}, -0.0, 0, 1.0},
    {"toggle_one", {1, 123, RuleToggle{}}, 1.0, 0, 0.0},
    {"toggle_other", {1, 123, RuleToggle{}}, 255.0, 0, 0.0},
    {"toggle_nan", {1, 123, RuleToggle{}}, nan_value, 0, 0.0},
    {"step_free", {1, 854, RuleStep{-1.0, std::nullopt, std::nullopt}}, 0.0, 0, -1.0},
    {"step_inside", {1, 854, RuleStep{1.0, 0.0, 359.0}}, 10.0, 0, 11.0},
    {"step_over_max", {1, 854, RuleStep{1.0, 0.0, 359.0}}, 359.0, 0, 359.0},
    {"step_under_min", {1, 854, RuleStep{-1.0, 0.0, 359.0}}, 0.0, 0, 0.0},
    {"step_nan_gives_min", {1, 854, RuleStep{1.0, 0.0, 359.0}}, nan_value, 0, 0.0},
    {"step_inf_gives_max", {1, 854, RuleStep{1.0, 0.0, 359.0}}, INFINITY, 0, 359.0},
    {"value", {1, 325, RuleValue{}}, 3.0, 8156, 8156.0},
    {"value_top_word", {1, 325, RuleValue{}}, 3.0, 0xFFFFFFFFu, 4294967295.0},
};

class Rule : public testing::TestWithParam<RuleCase> {};

TEST_P(Rule, GivesTheVariableItsNewValue) {
    const RuleCase& c = GetParam();
    EXPECT_EQ(rule_result(c.rule, c.current, c.event_value), c.expected);
}

INSTANTIATE_TEST_SUITE_P(EventRules, Rule, testing::ValuesIn(rule_cases),
                         [](const testing::TestParamInfo<RuleCase>& info) { return info.param.name; });

TEST(Values, ReadIdsInDecimalAndHex) {
    EXPECT_EQ(parse_id("123"), 123u);
    EXPECT_EQ(parse_id("0x10144"), 0x10144u);
    EXPECT_EQ(parse_id("0XA439"), 0xA439u);
    EXPECT_EQ(parse_id("4294967295"), 0xFFFFFFFFu);
    for (const char* bad : {"", "-1", "+1", "0x", "4294967296", "12a", "1.0", " 1"}) {
        EXPECT_FALSE(parse_id(bad).has_value()) << bad;
    }
}

TEST(Values, ReadEveryDouble) {
    EXPECT_EQ(parse_value("1"), 1.0);
    EXPECT_EQ(parse_value("8191.5"), 8191.5);
    EXPECT_EQ(parse_value("1e300"), 1e300);
    EXPECT_EQ(parse_value("inf"), INFINITY);
    EXPECT_EQ(parse_value("-inf"), -INFINITY);
    EXPECT_TRUE(std::isnan(*parse_value("nan")));
    EXPECT_TRUE(std::signbit(*parse_value("-0.0")));
    for (const char* bad : {"", "+1", "1e400", "one", "1,5", "0x10"}) EXPECT_FALSE(parse_value(bad).has_value()) << bad;
}

TEST(Values, FormatValuesSoTheyReadBack) {
    for (double value : {1.0, -0.0, 8191.5, 1e300, 0.1, -HUGE_VAL, 16383.0}) {
        EXPECT_EQ(parse_value(format_value(value)), value) << format_value(value);
    }
    EXPECT_EQ(format_value(nan_value), "nan");
    EXPECT_EQ(format_value(16383.0), "16383");
    EXPECT_EQ(format_colour(0x00FF00), "#00FF00");
}

// Every number the bench writes in hexadecimal has this one form.
TEST(Text, HexIsUpperCaseWithAtLeastTheDigitsAskedFor) {
    struct Case {
        uint64_t value;
        int digits;
        const char* text;
    } cases[] = {
        {0x10144, 0, "0x10144"}, {0, 0, "0x0"},           {0xABCDEF, 0, "0xABCDEF"},
        {0x20, 8, "0x00000020"}, {0xFFFFFFFF, 8, "0xFFFFFFFF"}, {0x123456789ABCDEF0, 16, "0x123456789ABCDEF0"},
        {0x1, 16, "0x0000000000000001"},
    };
    for (const Case& c : cases) EXPECT_EQ(hex(c.value, c.digits), c.text) << c.text;
}

TEST(Text, CountsAndJsonStrings) {
    EXPECT_EQ(counted(1, "element", "elements"), "1 element");
    EXPECT_EQ(counted(0, "element", "elements"), "0 elements");
    EXPECT_EQ(counted(12, "check was", "checks were"), "12 checks were");
    EXPECT_EQ(json_string("gauge \"Dravon\" > element 2"), "\"gauge \\\"Dravon\\\" > element 2\"");
    EXPECT_EQ(json_string("C:\\gauges\n\t\x01"), "\"C:\\\\gauges\\n\\t\\u0001\"");
    // A module's name is whatever bytes it holds: a byte that is no UTF-8
    // still gives valid JSON.
    EXPECT_EQ(json_string("caf\xE9"), "\"caf\\ufffd\"");
    EXPECT_EQ(with_full_stop("Link statically"), "Link statically.");
    EXPECT_EQ(with_full_stop("Done."), "Done.");
}

// A word of a shown command reads back as itself in a POSIX shell.
TEST(Text, ShellWordsAreBareOnlyWhenTheShellReadsThemSo) {
    struct Case {
        const char* text;
        const char* word;
    };
    const Case cases[] = {
        {"build/dist/Dravon.gau", "build/dist/Dravon.gau"},
        {"a-b_c.d,e:f@g%h+i=j", "a-b_c.d,e:f@g%h+i=j"},
        {"", "''"},
        {"my gauges/Dravon.gau", "'my gauges/Dravon.gau'"},
        {"C:\\gauges\\Dravon.gau", "'C:\\gauges\\Dravon.gau'"},
        {"it's", "'it'\\''s'"},
        {"$HOME;rm -rf *", "'$HOME;rm -rf *'"},
        {"tab\there", "'tab\there'"},
    };
    for (const Case& c : cases) EXPECT_EQ(shell_word(c.text), c.word) << c.text;
}

// Event rules, as a file or the live page gives them: every line that is no
// `rule` refused with its number, in the order of the lines.
TEST(EventRules, RefuseEveryLineThatIsNoRuleInOneWording) {
    EventRules parsed = parse_event_rules("rule 0x10144 toggle 123\nset 1 2\n# a comment\nrule 0x10144 flip 5\n"
                                          "frames 3 # a step\nrule 0x100FA value 325\n");
    ASSERT_EQ(parsed.errors.size(), 3u);
    EXPECT_EQ(parsed.errors[0].line, 2);
    EXPECT_EQ(parsed.errors[0].message, "event rules hold only `rule` lines, not `set 1 2`");
    EXPECT_EQ(parsed.errors[1].line, 4);
    EXPECT_EQ(parsed.errors[2].line, 5);
    EXPECT_EQ(parsed.errors[2].message, "event rules hold only `rule` lines, not `frames 3`");
}

TEST(EventRules, GiveTheRulesInTheirOrder) {
    EventRules parsed = parse_event_rules("# the switch\nrule 0x10144 toggle 123\n\nrule 0x100FA value 325\n");
    ASSERT_TRUE(parsed.errors.empty()) << parsed.errors[0].message;
    ASSERT_EQ(parsed.rules.size(), 2u);
    EXPECT_EQ(parsed.rules[0], (EventRule{0x10144, 123, RuleToggle{}}));
    EXPECT_EQ(parsed.rules[1], (EventRule{0x100FA, 325, RuleValue{}}));
}

TEST(Values, MatchNanWithNanAndZeroWithNegativeZero) {
    EXPECT_TRUE(same_value(nan_value, nan_value));
    EXPECT_TRUE(same_value(0.0, -0.0));
    EXPECT_FALSE(same_value(nan_value, 0.0));
    EXPECT_FALSE(same_value(1.0, 1.0000000000000002));
}

} // namespace
} // namespace gaugebench
