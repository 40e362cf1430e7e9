// The scenario parser: every bad line is rejected with its line number and
// what was expected; good lines give the commands they say.
#include <cctype>
#include <cmath>

#include <gtest/gtest.h>

#include "bench/language/scenario.h"
#include "bench/tool/text.h"

namespace gaugebench {
namespace {

using bench::tool::located;

struct BadScenario {
    const char* text;
    int line;
    const char* message;
};

// Shown by googletest and CTest: the scenario on one line.
void PrintTo(const BadScenario& bad, std::ostream* out) {
    for (const char* c = bad.text; *c; ++c) *out << (*c == '\n' ? std::string("\\n") : std::string(1, *c));
}

const BadScenario bad_scenarios[] = {
    {"jump 1 2", 1, "unknown command 'jump': expected one of set, frames, click, drag, hold, hover, failure, lighting, kill, "
                    "install, snapshot, rule, checks, expect"},
    // A word is quoted cut to its first 80 characters, with its length; bytes
    // that are not UTF-8, and control characters, escaped.
    {"abcdefghijabcdefghijabcdefghijabcdefghijabcdefghij"
     "abcdefghijabcdefghijabcdefghijabcdefghij 1",
     1, "unknown command 'abcdefghijabcdefghijabcdefghijabcdefghij"
        "abcdefghijabcdefghijabcdefghijabcdefghij...' (90 characters): expected one of set, frames, click, drag, hold, hover, "
        "failure, lighting, kill, install, snapshot, rule, checks, expect"},
    {"set 123 \xFF\xFEone\x01", 1, "expected `set VAR VALUE`: VALUE must be a number such as 1, -0.5, 1e300, nan or inf, "
                                 "not '\\xFF\\xFEone\\x01'"},
    {"set 123 \xC3\xA9t\xC3\xA9", 1, "expected `set VAR VALUE`: VALUE must be a number such as 1, -0.5, 1e300, nan or inf, "
                                   "not '\xC3\xA9t\xC3\xA9'"},
    {"frames 1\nexpect", 2, "expected what to expect after `expect`: one of event, no-event, var, text, pixel, "
                            "snapshot, cursor, help, sound-loaded"},
    {"expect colour 1", 1, "unknown expectation 'colour': expected one of event, no-event, var, text, pixel, "
                           "snapshot, cursor, help, sound-loaded"},
    {"set 123", 1, "expected `set VAR VALUE`: VALUE is missing"},
    {"set x 1", 1, "expected `set VAR VALUE`: VAR must be a number from 0 to 0xFFFFFFFF (decimal or 0x hex), not 'x'"},
    {"set -5 1", 1, "expected `set VAR VALUE`: VAR must be a number from 0 to 0xFFFFFFFF (decimal or 0x hex), not '-5'"},
    {"set 0x100000000 1", 1, "expected `set VAR VALUE`: VAR must be a number from 0 to 0xFFFFFFFF (decimal or 0x hex), "
                             "not '0x100000000'"},
    {"set 123 one", 1, "expected `set VAR VALUE`: VALUE must be a number such as 1, -0.5, 1e300, nan or inf, not 'one'"},
    {"set 123 1e400", 1, "expected `set VAR VALUE`: VALUE must be a number such as 1, -0.5, 1e300, nan or inf, not "
                         "'1e400'"},
    {"set 123 1 2", 1, "expected `set VAR VALUE`: '2' is one word too many (put a text with blanks in double quotes)"},
    {"frames 0", 1, "expected `frames N`: N must be a whole number from 1 to 100000, not '0'"},
    {"frames 2.5", 1, "expected `frames N`: N must be a whole number from 1 to 100000, not '2.5'"},
    {"\n\nclick 3", 3, "expected `click X Y [left|right]`: Y is missing"},
    {"click 3 4 middle", 1, "expected `click X Y [left|right]`: the button must be left or right, not 'middle'"},
    {"click 3 200000", 1, "expected `click X Y [left|right]`: Y must be a whole number from -100000 to 100000, not "
                          "'200000'"},
    {"drag 1 2 3", 1, "expected `drag X1 Y1 X2 Y2 [STEPS]`: Y2 is missing"},
    {"drag 1 2 3 4 0", 1, "expected `drag X1 Y1 X2 Y2 [STEPS]`: STEPS must be a whole number from 1 to 10000, not '0'"},
    {"hold 1 2", 1, "expected `hold X Y REPEATS`: REPEATS is missing"},
    {"failure 20 maybe", 1, "expected `failure KEY on|off`: the state must be on or off, not 'maybe'"},
    {"kill now", 1, "expected `kill`: 'now' is one word too many (put a text with blanks in double quotes)"},
    {"snapshot a/b", 1, "expected `snapshot NAME`: NAME must be up to 64 letters, digits, '_', '-' or '.', beginning "
                        "with a letter, digit or '_' and not ending with '.', not 'a/b'"},
    {"snapshot .up", 1, "expected `snapshot NAME`: NAME must be up to 64 letters, digits, '_', '-' or '.', beginning "
                        "with a letter, digit or '_' and not ending with '.', not '.up'"},
    {"frames 1\nsnapshot NUL.x", 2, "expected `snapshot NAME`: NAME 'NUL.x' names the Windows device NUL, which Windows "
                                  "and Wine open instead of a picture file; pick another name"},
    // Windows drops a final '.': the pictures of "up." would be made as "up".
    {"snapshot up.", 1, "expected `snapshot NAME`: NAME must be up to 64 letters, digits, '_', '-' or '.', beginning "
                        "with a letter, digit or '_' and not ending with '.', not 'up.'"},
    {"snapshot -up", 1, "expected `snapshot NAME`: NAME must be up to 64 letters, digits, '_', '-' or '.', beginning "
                        "with a letter, digit or '_' and not ending with '.', not '-up'"},
    {"rule 0x10144 flip 123", 1, "expected `rule EVENT set VAR VALUE | toggle VAR | step VAR DELTA [MIN MAX] | value "
                                 "VAR`: the effect must be set or toggle or step or value, not 'flip'"},
    {"rule 0x10144 step 854 1 0", 1, "expected `rule EVENT set VAR VALUE | toggle VAR | step VAR DELTA [MIN MAX] | "
                                     "value VAR`: MAX is missing (give both MIN and MAX, or neither)"},
    {"rule 0x10144 step 854 1 9 3", 1, "expected `rule EVENT set VAR VALUE | toggle VAR | step VAR DELTA [MIN MAX] | "
                                       "value VAR`: MIN and MAX must be numbers with MIN not above MAX"},
    {"rule 0x10144 step 854 1 nan 3", 1, "expected `rule EVENT set VAR VALUE | toggle VAR | step VAR DELTA [MIN MAX] | "
                                         "value VAR`: MIN and MAX must be numbers with MIN not above MAX"},
    {"expect event", 1, "expected `expect event ID [VALUE]`: ID is missing"},
    {"frames 1\nexpect pixel 1 2 red", 2, "expected `expect pixel X Y #RRGGBB`: COLOUR must be written #RRGGBB, not "
                                          "'red'"},
    {"frames 1\nexpect pixel 1 2 #12345", 2, "expected `expect pixel X Y #RRGGBB`: COLOUR must be written #RRGGBB, "
                                             "not '#12345'"},
    {"frames 1\nexpect text 1 V S", 2, "expected `expect text [GAUGE] ELEMENT TEXT`: 'S' is one word too many (put a text with "
                                       "blanks in double quotes)"},
    {"frames 1\nexpect text 1 \"V S", 2, "a quoted word is not closed: add the closing \""},
    {"frames 1\nsnapshot a\nexpect snapshot a 256", 3, "expected `expect snapshot NAME [TOLERANCE]`: TOLERANCE must be "
                                                       "a whole number from 0 to 255, not '256'"},
    {"hover 1 1\nexpect cursor pointer", 2, "expected `expect cursor CURSOR`: CURSOR must be none, uparrow, downarrow, "
                                            "hand or a cursor number, not 'pointer'"},
    {"expect sound-loaded all", 1, "expected `expect sound-loaded N`: N must be a whole number from 0 to 100000, not "
                                   "'all'"},
    // Order: what a line needs of the lines before it.
    {"snapshot up", 1, "`snapshot` needs a drawn frame: add `frames 1` before it"},
    {"expect pixel 0 0 #000000", 1, "`expect pixel` needs a drawn frame: add `frames 1` before it"},
    {"frames 1\nsnapshot up\nsnapshot up", 3, "snapshot name 'up' is already used on line 2"},
    {"frames 1\nexpect snapshot up", 2, "`expect snapshot up` needs a `snapshot up` on an earlier line"},
    {"expect cursor hand", 1, "`expect cursor` needs a `hover X Y` on an earlier line"},
    {"expect help 0xA439", 1, "`expect help` needs a `hover X Y` on an earlier line"},
    {"install", 1, "`install` needs a `kill` before it: the gauge is installed"},
    {"kill\nkill", 2, "`kill` needs an installed gauge, but it was killed on line 1: add `install` before it or "
                      "remove it"},
    {"kill\n# gone\nclick 1 1", 3, "`click` needs an installed gauge: add `install` after the `kill` on line 1"},
    {"frames 1\nkill\ninstall\nsnapshot a", 4, "`snapshot` needs a drawn frame: add `frames 1` before it"},
};

class BadLine : public testing::TestWithParam<BadScenario> {};

TEST_P(BadLine, IsRejectedWithItsLineAndWhatWasExpected) {
    const BadScenario& bad = GetParam();
    ParseResult result = parse_scenario(bad.text);
    ASSERT_EQ(result.errors.size(), 1u) << bad.text;
    EXPECT_EQ(result.errors[0].line, bad.line) << bad.text;
    EXPECT_EQ(result.errors[0].message, bad.message) << bad.text;
}

// "<index>_<command of the bad line>", e.g. 12_click.
std::string case_name(const testing::TestParamInfo<BadScenario>& info) {
    std::string text = info.param.text, command;
    size_t start = 0;
    for (int line = 1; line < info.param.line; ++line) start = text.find('\n', start) + 1;
    for (size_t i = start; i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])); ++i) command += text[i];
    return std::to_string(info.index) + "_" + (command.empty() ? "line" : command);
}

INSTANTIATE_TEST_SUITE_P(ScenarioParser, BadLine, testing::ValuesIn(bad_scenarios), case_name);

TEST(ScenarioParser, ReportsEveryBadLineNotJustTheFirst) {
    ParseResult result = parse_scenario("frames 1\nclick\nset 1 2\nhover 5\n");
    ASSERT_EQ(result.errors.size(), 2u);
    EXPECT_EQ(result.errors[0].line, 2);
    EXPECT_EQ(result.errors[1].line, 4);
}

TEST(ScenarioParser, LocatesMessagesAsFileColonLine) {
    EXPECT_EQ(located("dravon.scn", 7, "Y is missing"), "dravon.scn:7: Y is missing");
}

TEST(ScenarioParser, ReadsHexIdsAndEveryKindOfValue) {
    ParseResult result = parse_scenario("set 0x7B 1e300\nset 123 -0.0\nset 123 nan\nset 123 -inf\n"
                                        "expect event 0x10144 0x10\n");
    ASSERT_TRUE(result.errors.empty()) << result.errors[0].message;
    const auto& lines = result.scenario.lines;
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(std::get<SetVar>(lines[0].command).var, 123u);
    EXPECT_EQ(std::get<SetVar>(lines[0].command).value, 1e300);
    EXPECT_TRUE(std::signbit(std::get<SetVar>(lines[1].command).value));
    EXPECT_TRUE(std::isnan(std::get<SetVar>(lines[2].command).value));
    EXPECT_EQ(std::get<SetVar>(lines[3].command).value, -INFINITY);
    EXPECT_EQ(std::get<ExpectEvent>(lines[4].command).event_id, 0x10144u);
    EXPECT_EQ(std::get<ExpectEvent>(lines[4].command).value, 16u);
}

TEST(ScenarioParser, FillsTheDefaults) {
    ParseResult result = parse_scenario("click 1 2\ndrag 0 0 0 227\nframes 1\nsnapshot a\nexpect snapshot a\n"
                                        "click 1 2 right\nexpect no-event\n");
    ASSERT_TRUE(result.errors.empty()) << result.errors[0].message;
    const auto& lines = result.scenario.lines;
    EXPECT_EQ(std::get<Click>(lines[0].command).button, Button::left);
    EXPECT_EQ(std::get<Drag>(lines[1].command).steps, default_drag_steps);
    EXPECT_EQ(std::get<ExpectSnapshot>(lines[4].command).tolerance, 0);
    EXPECT_EQ(std::get<Click>(lines[5].command).button, Button::right);
    EXPECT_FALSE(std::get<ExpectNoEvent>(lines[6].command).event_id.has_value());
}

TEST(ScenarioParser, ReadsRulesOfEveryKind) {
    ParseResult result = parse_scenario("rule 0x10144 toggle 123\nrule 0x100FA value 325\n"
                                        "rule 0x1007F step 854 1 0 359\nrule 0x1007E step 854 -1\n"
                                        "rule 0x10143 set 115 1\n");
    ASSERT_TRUE(result.errors.empty()) << result.errors[0].message;
    const auto& lines = result.scenario.lines;
    EXPECT_TRUE(std::holds_alternative<RuleToggle>(std::get<AddRule>(lines[0].command).rule.effect));
    EXPECT_EQ(std::get<AddRule>(lines[1].command).rule.var, 325u);
    const auto& step = std::get<RuleStep>(std::get<AddRule>(lines[2].command).rule.effect);
    EXPECT_EQ(step.delta, 1.0);
    EXPECT_EQ(step.min, 0.0);
    EXPECT_EQ(step.max, 359.0);
    EXPECT_FALSE(std::get<RuleStep>(std::get<AddRule>(lines[3].command).rule.effect).min.has_value());
    EXPECT_EQ(std::get<RuleSet>(std::get<AddRule>(lines[4].command).rule.effect).value, 1.0);
}

TEST(ScenarioParser, SkipsCommentsButKeepsColoursAndQuotedHashes) {
    ParseResult result = parse_scenario("# a comment\n   # indented comment\nframes 1 # trailing\n"
                                        "expect pixel 1 2 #FF0000 # red\nexpect text 1 \"# 1\"\n");
    ASSERT_TRUE(result.errors.empty()) << result.errors[0].message;
    const auto& lines = result.scenario.lines;
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].line, 3);
    EXPECT_EQ(lines[0].text, "frames 1");
    EXPECT_EQ(std::get<ExpectPixel>(lines[1].command).rgb, 0xFF0000u);
    EXPECT_EQ(lines[1].text, "expect pixel 1 2 #FF0000");
    EXPECT_EQ(std::get<ExpectText>(lines[2].command).text, "# 1");
}

TEST(ScenarioParser, TakesWindowsLineEnds) {
    ParseResult result = parse_scenario("frames 2\r\nexpect var 123 1\r\n");
    ASSERT_TRUE(result.errors.empty()) << result.errors[0].message;
    EXPECT_EQ(std::get<RunFrames>(result.scenario.lines[0].command).count, 2);
    EXPECT_EQ(result.scenario.lines[1].text, "expect var 123 1");
}

TEST(ScenarioParser, AllowsKillThenInstallThenSteps) {
    ParseResult result = parse_scenario("frames 1\nkill\nset 123 1\ninstall\nclick 1 1\nframes 1\nsnapshot again\n");
    EXPECT_TRUE(result.errors.empty());
}

} // namespace
} // namespace gaugebench
