// The scenario language's writer: every command form written, read back by
// the parser as the same command; awkward texts quoted so that they come
// back as they were; a command no line can say refused with a sentence.
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "bench/language/scenario.h"
#include "framework/mouse.h"

namespace gaugebench {
namespace {

struct WrittenCase {
    Command command;
    const char* line;          // what the writer writes for it
    const char* before = "";   // lines the command needs before it (a frame, a hover, a kill)
    bool holds_nan = false;    // NaN equals nothing, itself included: compared by its written line
};

// Shown by googletest and CTest: the line, its control characters escaped.
void PrintTo(const WrittenCase& written, std::ostream* out) {
    for (const char* c = written.line; *c; ++c) {
        *out << (*c == '\t' ? "\\t" : *c == '\r' ? "\\r" : std::string(1, *c));
    }
}

const WrittenCase written_cases[] = {
    {SetVar{123, 1}, "set 123 1"},
    {SetVar{0xFFFFFFFF, -0.0}, "set 4294967295 -0"},
    {SetVar{7, 0.1}, "set 7 0.1"},
    {SetVar{7, 1e300}, "set 7 1e+300"},
    {SetVar{7, 5e-324}, "set 7 5e-324"},
    {SetVar{7, -INFINITY}, "set 7 -inf"},
    {SetVar{7, NAN}, "set 7 nan", "", true},
    {RunFrames{1}, "frames 1"},
    {RunFrames{max_frames_per_line}, "frames 100000"},
    {Click{13, 12, Button::left}, "click 13 12"},
    {Click{-5, max_coordinate, Button::right}, "click -5 100000 right"},
    {Drag{440, 30, 440, 120, 7}, "drag 440 30 440 120 7"},
    {Drag{0, 0, 0, 227, default_drag_steps}, "drag 0 0 0 227 10"},
    {Hold{1, 2, 0}, "hold 1 2 0"},
    {Hold{1, 2, max_steps}, "hold 1 2 10000"},
    {Hover{-1, 300}, "hover -1 300"},
    {SetFailure{20, true}, "failure 20 on"},
    {SetFailure{20, false}, "failure 20 off"},
    {SetLighting{false, 0.0}, "lighting day"},
    {SetLighting{true, 0.7}, "lighting night 0.7"},
    {SetLighting{true, 0.0}, "lighting night 0"},
    {Kill{}, "kill"},
    {Install{}, "install", "kill"},
    {TakeSnapshot{"day_start.2-b"}, "snapshot day_start.2-b", "frames 1"},
    {AddRule{{0x10144, 123, RuleToggle{}}}, "rule 0x10144 toggle 123"},
    {AddRule{{0x100FA, 325, RuleValue{}}}, "rule 0x100FA value 325"},
    {AddRule{{0x10143, 115, RuleSet{-0.5}}}, "rule 0x10143 set 115 -0.5"},
    {AddRule{{0x1007E, 854, RuleStep{-1, std::nullopt, std::nullopt}}}, "rule 0x1007E step 854 -1"},
    {AddRule{{0x1007F, 854, RuleStep{1, 0.0, 359.0}}}, "rule 0x1007F step 854 1 0 359"},
    {AddRule{{0x1007F, 854, RuleStep{0.01, -INFINITY, INFINITY}}}, "rule 0x1007F step 854 0.01 -inf inf"},
    {CheckCalls{""}, "checks"},
    {CheckCalls{"Dravon.rules"}, "checks Dravon.rules"},
    {CheckCalls{"my rules/Dravon #2.rules"}, "checks \"my rules/Dravon #2.rules\""},
    {ExpectEvent{0x10144, std::nullopt}, "expect event 0x10144"},
    {ExpectEvent{0x10144, 0}, "expect event 0x10144 0"},
    {ExpectEvent{0, 0xFFFFFFFF}, "expect event 0x0 4294967295"},
    {ExpectNoEvent{std::nullopt}, "expect no-event"},
    {ExpectNoEvent{0x1030B}, "expect no-event 0x1030B"},
    {ExpectVar{584, 1}, "expect var 584 1"},
    {ExpectVar{584, NAN}, "expect var 584 nan", "", true},
    {ExpectVar{584, -0.0}, "expect var 584 -0"},
    {ExpectText{"", 1, "090"}, "expect text 1 090", "frames 1"},
    {ExpectText{"Quellan", 23, "250"}, "expect text Quellan 23 250", "frames 1"},
    {ExpectText{"", 0, "118.000"}, "expect text 0 118.000", "frames 1"},
    {ExpectPixel{1, 2, 0xFF0000}, "expect pixel 1 2 #FF0000", "frames 1"},
    {ExpectPixel{0, 0, 0x1E2226}, "expect pixel 0 0 #1E2226", "frames 1"},
    {ExpectSnapshot{"armed", 0}, "expect snapshot armed", "frames 1\nsnapshot armed"},
    {ExpectSnapshot{"armed", 255}, "expect snapshot armed 255", "frames 1\nsnapshot armed"},
    {ExpectCursor{CURSOR_HAND}, "expect cursor hand", "hover 1 1"},
    {ExpectCursor{CURSOR_NONE}, "expect cursor none", "hover 1 1"},
    {ExpectCursor{CURSOR_UPARROW}, "expect cursor uparrow", "hover 1 1"},
    {ExpectCursor{CURSOR_DOWNARROW}, "expect cursor downarrow", "hover 1 1"},
    {ExpectCursor{1000}, "expect cursor 1000", "hover 1 1"},
    {ExpectCursor{7}, "expect cursor 7", "hover 1 1"},
    {ExpectHelp{0xA439}, "expect help 0xA439", "hover 1 1"},
    {ExpectSoundLoaded{0}, "expect sound-loaded 0"},
    {ExpectSoundLoaded{13}, "expect sound-loaded 13"},
    // Texts: quoted when the reader would not take them back bare.
    {ExpectText{"", 3, "V S"}, "expect text 3 \"V S\"", "frames 1"},
    {ExpectText{"", 3, ""}, "expect text 3 \"\"", "frames 1"},
    {ExpectText{"", 3, "#"}, "expect text 3 \"#\"", "frames 1"},
    {ExpectText{"", 3, "# 1"}, "expect text 3 \"# 1\"", "frames 1"},
    {ExpectText{"", 3, "#1"}, "expect text 3 #1", "frames 1"},
    {ExpectText{"", 3, " lead and trail "}, "expect text 3 \" lead and trail \"", "frames 1"},
    {ExpectText{"", 3, "tab\there"}, "expect text 3 \"tab\there\"", "frames 1"},
    {ExpectText{"", 3, "ends in\r"}, "expect text 3 \"ends in\r\"", "frames 1"},
    {ExpectText{"", 3, "say\"hi\""}, "expect text 3 say\"hi\"", "frames 1"},
    {ExpectText{"", 3, "\xC3\xA9t\xC3\xA9"}, "expect text 3 \xC3\xA9t\xC3\xA9", "frames 1"},
    // A quote inside a bare word opens nothing: the quoted text after it keeps its `#`.
    {ExpectText{"a\"b", 0, " # "}, "expect text a\"b 0 \" # \"", "frames 1"},
    // Gauge names: one that is a number, or has blanks, in quotes.
    {ExpectText{"5", 1, "x"}, "expect text \"5\" 1 x", "frames 1"},
    {ExpectText{"-12", 1, "x"}, "expect text \"-12\" 1 x", "frames 1"},
    {ExpectText{"Radio 2", 0, "118.000"}, "expect text \"Radio 2\" 0 118.000", "frames 1"},
    {ExpectText{"0x10", 0, "y"}, "expect text 0x10 0 y", "frames 1"},
};

class WrittenLine : public testing::TestWithParam<WrittenCase> {};

TEST_P(WrittenLine, ReadsBackAsTheSameCommand) {
    const WrittenCase& written = GetParam();
    ASSERT_EQ(written_line(written.command), written.line);
    const std::string text = std::string(written.before) + (*written.before ? "\n" : "") + written.line + "\n";
    ParseResult parsed = parse_scenario(text);
    ASSERT_TRUE(parsed.errors.empty()) << parsed.errors[0].message;
    ASSERT_FALSE(parsed.scenario.lines.empty());
    const Command& read = parsed.scenario.lines.back().command;
    EXPECT_EQ(read.index(), written.command.index());
    if (!written.holds_nan) {
        EXPECT_TRUE(read == written.command);
    }
    EXPECT_EQ(written_line(read), written.line);
}

INSTANTIATE_TEST_SUITE_P(ScenarioWriter, WrittenLine, testing::ValuesIn(written_cases));

TEST(ScenarioWriter, TheCasesHoldEveryCommandForm) {
    std::set<size_t> forms;
    for (const WrittenCase& written : written_cases) forms.insert(written.command.index());
    EXPECT_EQ(forms.size(), std::variant_size_v<Command>);
}

struct UnwritableCase {
    const char* name;
    Command command;
    const char* message;
};

void PrintTo(const UnwritableCase& unwritable, std::ostream* out) { *out << unwritable.name; }

const char* const needs_quotes = "a word in double quotes cannot hold a double quote, and this one needs them";

const UnwritableCase unwritable_cases[] = {
    {"text_with_a_line_break", ExpectText{"", 1, "two\nlines"}, "a word cannot hold a line break"},
    {"text_with_a_quote_and_a_blank", ExpectText{"", 1, "say \"hi\""}, needs_quotes},
    {"text_beginning_with_a_quote", ExpectText{"", 1, "\"hi"}, needs_quotes},
    {"gauge_number_in_quotes", ExpectText{"\"5\"", 1, "x"}, needs_quotes},
    {"rules_path_with_a_line_break", CheckCalls{"a\nb.rules"}, "a word cannot hold a line break"},
    {"coordinate_out_of_range", Click{max_coordinate + 1, 0, Button::left},
     "expected `click X Y [left|right]`: X must be a whole number from -100000 to 100000, not '100001'"},
    {"no_frames", RunFrames{0}, "expected `frames N`: N must be a whole number from 1 to 100000, not '0'"},
    {"snapshot_name_with_a_slash", TakeSnapshot{"a/b"},
     "expected `snapshot NAME`: NAME must be up to 64 letters, digits, '_', '-' or '.', beginning with a letter, "
     "digit or '_' and not ending with '.', not 'a/b'"},
    {"snapshot_named_a_device", TakeSnapshot{"con"},
     "expected `snapshot NAME`: NAME 'con' names the Windows device CON, which Windows and Wine open instead of a "
     "picture file; pick another name"},
    {"dimming_above_one", SetLighting{true, 2.0},
     "expected `lighting day | lighting night [DIMMING]`: DIMMING must be a number from 0 (not darkened) to 1 "
     "(black), not '2'"},
    {"step_with_one_bound", AddRule{{1, 2, RuleStep{1, 0.0, std::nullopt}}}, "a step has both MIN and MAX, or neither"},
    {"step_min_above_max", AddRule{{1, 2, RuleStep{1, 5.0, 1.0}}},
     "expected `rule EVENT set VAR VALUE | toggle VAR | step VAR DELTA [MIN MAX] | value VAR`: MIN and MAX must be "
     "numbers with MIN not above MAX"},
    {"tolerance_above_255", ExpectSnapshot{"a", 256},
     "expected `expect snapshot NAME [TOLERANCE]`: TOLERANCE must be a whole number from 0 to 255, not '256'"},
};

class UnwritableCommand : public testing::TestWithParam<UnwritableCase> {};

TEST_P(UnwritableCommand, IsRefusedWithTheReadersSentence) {
    const UnwritableCase& unwritable = GetParam();
    try {
        std::string line = written_line(unwritable.command);
        FAIL() << "wrote " << line;
    } catch (const bench::tool::LineError& refused) {
        EXPECT_STREQ(refused.what(), unwritable.message);
    }
}

INSTANTIATE_TEST_SUITE_P(ScenarioWriter, UnwritableCommand, testing::ValuesIn(unwritable_cases),
                         [](const testing::TestParamInfo<UnwritableCase>& info) { return std::string(info.param.name); });

TEST(ScenarioWriter, CommentsStayOnTheirLine) {
    const std::string comment = comment_line("Recorded from \"a\nb\" # here");
    EXPECT_EQ(comment, "# Recorded from \"a b\" # here");
    ParseResult parsed = parse_scenario(comment + "\nframes 1\n");
    ASSERT_TRUE(parsed.errors.empty()) << parsed.errors[0].message;
    ASSERT_EQ(parsed.scenario.lines.size(), 1u);
    EXPECT_EQ(parsed.scenario.lines[0].line, 2);
}

} // namespace
} // namespace gaugebench
