// A gauge's rules file: how it is read, how its faults are reported, and what
// `gaugebench stress` does with it and without it.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "bench/stress/gauge_rules.h"
#include "bench_process.h"

namespace stress_test {
namespace {

using bench::stress::parse_rules;
using gauge_test::BenchRun;
using gauge_test::run_gaugebench;

namespace fs = std::filesystem;

fs::path work_file(const std::string& name, const std::string& text) {
    const fs::path path = fs::path(STRESS_WORK_DIR) / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

int count_of(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(RulesFile, ReadsEveryKindOfRule) {
    const auto parsed = parse_rules("# comment\n"
                                    "gauge Ombrev Two\n"
                                    "\n"
                                    "event 0x100FA 0..16383   # a range\r\n"
                                    "event 65897 0\n"
                                    "hidden-bit 8192 8208\n"
                                    "variable 325 0x10\n",
                                    "x.rules");
    ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    const auto& rules = parsed.rules;
    EXPECT_TRUE(rules.given());
    EXPECT_EQ(rules.gauge, "Ombrev Two");
    ASSERT_EQ(rules.code_events.size(), 2u);
    EXPECT_EQ(rules.code_events[0].event_id, 0x100FAu);
    EXPECT_EQ(rules.code_events[0].min_value, 0u);
    EXPECT_EQ(rules.code_events[0].max_value, 16383u);
    EXPECT_EQ(rules.code_events[1].event_id, 65897u);
    EXPECT_EQ(rules.code_events[1].max_value, 0u);
    EXPECT_EQ(rules.hidden_bit_resources, (std::vector<int32_t>{8192, 8208}));
    ASSERT_TRUE(rules.variables.has_value());
    EXPECT_EQ(*rules.variables, (std::set<uint32_t>{325, 16}));
    EXPECT_FALSE(parse_rules("gauge A\n", "y.rules").rules.variables.has_value());
}

// The one line reader of every input file, with the comment rule rules
// files have always had: any `#` outside quotes ends the line.
TEST(RulesFile, AnyHashOutsideQuotesStartsAComment) {
    struct Case {
        const char* line;
        const char* gauge;
    } cases[] = {
        {"gauge Brenlow # the lever", "Brenlow"},
        {"gauge Brenlow#the lever", "Brenlow"},
        {"gauge \"Ombrev Two\"", "Ombrev Two"},
        {"gauge \"No#1\" # quoted", "No#1"},
        {"  # all comment\ngauge A", "A"},
    };
    for (const Case& c : cases) {
        const auto parsed = parse_rules(std::string(c.line) + "\n", "c.rules");
        ASSERT_TRUE(parsed.errors.empty()) << c.line << ": " << parsed.errors.front();
        EXPECT_EQ(parsed.rules.gauge, c.gauge) << c.line;
    }
    const auto event = parse_rules("event 0x100FA 0..16383#no blank before\n", "c.rules");
    ASSERT_TRUE(event.errors.empty()) << event.errors.front();
    EXPECT_EQ(event.rules.code_events.at(0).max_value, 16383u);
}

TEST(RulesFile, NamesTheFileAndLineOfEveryBadLine) {
    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {"evnt 0x10000 0", "`evnt` is no rule; a line is `gauge NAME`, `event ID VALUES`, `hidden-bit RESOURCE...` "
                           "or `variable ID...`"},
        {"event 0x100FA", "expected `event ID VALUES`, such as `event 0x100FA 0..16383` or `event 0x10169 0`: VALUES "
                          "is missing"},
        {"event 0x100FA 0 1", "expected `event ID VALUES`, such as `event 0x100FA 0..16383` or `event 0x10169 0`: the "
                              "line has more"},
        {"event lever 0", "expected `event ID VALUES`, such as `event 0x100FA 0..16383` or `event 0x10169 0`: 'lever' "
                          "is no event id"},
        {"event 0x100FA 9..1", "expected `event ID VALUES`, such as `event 0x100FA 0..16383` or `event 0x10169 0`: "
                               "'9..1' is neither a value nor MIN..MAX with MIN at most MAX"},
        {"hidden-bit", "expected `hidden-bit RESOURCE...`: no resource is given"},
        {"hidden-bit 8192 lamp", "expected `hidden-bit RESOURCE...`: 'lamp' is no bitmap resource number"},
        {"variable -1", "expected `variable ID...`: '-1' is no variable id"},
        {"gauge", "expected `gauge NAME`: NAME is missing"},
        {"gauge \"Brenlow", "a quoted word is not closed: add the closing \""},
    };
    for (const Case& c : cases) {
        const auto parsed = parse_rules("gauge Brenlow\n# the next line is bad\n" + std::string(c.line) + "\n", "g.rules");
        ASSERT_EQ(parsed.errors.size(), 1u) << c.line;
        EXPECT_EQ(parsed.errors[0], std::string("g.rules:3: ") + c.error);
    }
    const auto twice = parse_rules("gauge A\ngauge B\n", "g.rules");
    ASSERT_EQ(twice.errors.size(), 1u);
    EXPECT_EQ(twice.errors[0], "g.rules:2: a second `gauge` line; one rules file is for one gauge");
}

TEST(RulesFile, IsFoundBesideTheModuleUnlessOneIsGiven) {
    const fs::path folder = fs::path(STRESS_WORK_DIR) / "beside";
    fs::create_directories(folder);
    std::ofstream(folder / "Lever.rules") << "gauge Lever\n";
    EXPECT_EQ(bench::stress::rules_file_for((folder / "Lever.gau").string(), ""), (folder / "Lever.rules").string());
    EXPECT_EQ(bench::stress::rules_file_for((folder / "Other.gau").string(), ""), std::nullopt);
    EXPECT_EQ(bench::stress::rules_file_for((folder / "Other.gau").string(), "mine.rules"), "mine.rules");
}

BenchRun stress(const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"stress", STRESS_FIXTURE_MODULE_PATH, "--frames", "400", "--seed", "5"};
    args.insert(args.end(), extra.begin(), extra.end());
    const BenchRun run = run_gaugebench(args, STRESS_WORK_DIR);
    EXPECT_TRUE(run.finished);
    return run;
}

TEST(StressRules, ABadRulesFileStopsTheRunWithItsLines) {
    const fs::path rules = work_file("bad.rules", "gauge StressFixture\nevent 0x12345\nflip 3\n");
    const BenchRun run = stress({"--rules", rules.string()});
    EXPECT_EQ(run.exit_code, 2u) << run.out << run.err;
    EXPECT_NE(run.err.find("bad.rules:2: expected `event ID VALUES`"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("bad.rules:3: `flip` is no rule"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("gaugebench stress: 2 bad lines in " + rules.string() + "; nothing was stressed."),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("violation"), std::string::npos) << run.out;
}

TEST(StressRules, RulesOfAnotherGaugeAreRefused) {
    const fs::path rules = work_file("other.rules", "gauge Brenlow\n");
    const BenchRun run = stress({"--rules", rules.string()});
    EXPECT_EQ(run.exit_code, 2u);
    EXPECT_NE(run.err.find("holds the rules of gauge \"Brenlow\", not of \"StressFixture\""), std::string::npos)
        << run.err;
}

// The fixture's own rules lie beside it; a copy elsewhere has none: its
// code's host event is then no violation, and the run says once what that
// leaves unchecked.
TEST(StressRules, WithoutRulesTheCodesEventsAreNotJudgedAndTheRunSaysSo) {
    const fs::path folder = fs::path(STRESS_WORK_DIR) / "no_rules";
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(STRESS_FIXTURE_MODULE_PATH, folder / "StressFixture.gau");
    const BenchRun bare =
        run_gaugebench({"stress", (folder / "StressFixture.gau").string(), "--frames", "400", "--seed", "5"},
                       STRESS_WORK_DIR);
    EXPECT_EQ(bare.exit_code, 1u) << bare.out; // its other faults hold for every gauge
    EXPECT_EQ(count_of(bare.out, "note: no rules for gauge \"StressFixture\" were given"), 1) << bare.out;
    EXPECT_EQ(bare.out.find("event 0x12345"), std::string::npos) << bare.out;
    EXPECT_NE(bare.out.find("image_flags changed"), std::string::npos) << bare.out;

    const BenchRun ruled = stress({});
    EXPECT_NE(ruled.out.find("rules: "), std::string::npos) << ruled.out;
    EXPECT_EQ(ruled.out.find("note: no rules"), std::string::npos) << ruled.out;
    EXPECT_NE(ruled.out.find("event 0x12345"), std::string::npos) << ruled.out;
}

// An event line allows the code's event with the values it names, and no
// other: the fixture's drag sends 0x12345 with value 7.
TEST(StressRules, ACodeEventOutsideItsValuesIsAViolation) {
    struct Case {
        const char* event_line;
        const char* reported; // null: the event is allowed
    };
    const Case cases[] = {
        {"event 0x12345 0..4", "event 0x12345 with value 7 sent by trigger_key_event: the code of gauge "
                               "\"StressFixture\" sends it only with values 0 to 4"},
        {"event 0x12345 3", "sends it only with value 3"},
        {"event 0x12345 7", nullptr},
        {"event 0x12345 5..9", nullptr},
    };
    for (const Case& c : cases) {
        const fs::path rules = work_file("fixture_event_values.rules", std::string("gauge StressFixture\n") + c.event_line + "\n");
        const BenchRun run = stress({"--rules", rules.string()});
        if (c.reported == nullptr) {
            EXPECT_EQ(run.out.find("event 0x12345"), std::string::npos) << c.event_line << "\n" << run.out;
        } else {
            EXPECT_NE(run.out.find(c.reported), std::string::npos) << c.event_line << "\n" << run.out;
        }
    }
}

// A violation met thousands of times is shown a few times and counted.
TEST(StressRules, RepeatedViolationsAreCountedNotAllShown) {
    const BenchRun run = run_gaugebench({"stress", STRESS_FIXTURE_MODULE_PATH, "--frames", "3000", "--seed", "5"},
                                        STRESS_WORK_DIR, 120);
    ASSERT_TRUE(run.finished);
    const std::string kind = "event 0x12345 sent by trigger_key_event";
    EXPECT_LE(count_of(run.out, "event 0x12345 with value 7"), 3) << run.out;
    const std::regex repeated("repeated: (\\d+) more violations of the kind shown \\(" + kind + "\\), (\\d+) in all");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(run.out, match, repeated)) << run.out;
    EXPECT_EQ(std::stoi(match[2]) - std::stoi(match[1]), 3);
    // Every violation is in the total, shown or not.
    const std::regex total(R"(stress: 3000 frames, \d+ calls, \d+ checks, (\d+) violations)");
    std::smatch figures;
    ASSERT_TRUE(std::regex_search(run.out, figures, total)) << run.out;
    EXPECT_GE(std::stoi(figures[1]), std::stoi(match[2]));
}

// A `variable` line holds for every lookup_var the code makes, also through
// a MODULE_VAR on the stack (gone once the call returns): the fixture's icon
// callback looks up 9003 that way.
TEST(StressRules, LookupFromAStackVariableIsChecked) {
    const fs::path rules = work_file("fixture_listed_variables.rules", "gauge StressFixture\nvariable 9001 9002\n");
    const BenchRun run = run_gaugebench(
        {"stress", STRESS_FIXTURE_MODULE_PATH, "--frames", "20", "--seed", "3", "--rules", rules.string()},
        STRESS_WORK_DIR);
    EXPECT_EQ(run.exit_code, 1u) << run.out << run.err;
    EXPECT_NE(run.out.find("lookup_var of variable 9003: " + rules.filename().string() +
                           " does not list it among the variables of gauge \"StressFixture\""),
              std::string::npos)
        << run.out;

    const fs::path listed = work_file("fixture_all_variables.rules", "gauge StressFixture\nvariable 9001 9002 9003\n");
    const BenchRun clean = run_gaugebench(
        {"stress", STRESS_FIXTURE_MODULE_PATH, "--frames", "20", "--seed", "3", "--rules", listed.string()},
        STRESS_WORK_DIR);
    EXPECT_EQ(clean.out.find("lookup_var of variable"), std::string::npos) << clean.out;
}

#ifdef QUELLAN_MODULE_PATH
// With `variable` lines, a look-up of any other variable is a violation.
TEST(StressRules, VariablesOutsideTheListAreViolations) {
    const fs::path rules = work_file("quellan_few_variables.rules",
                                     "gauge Quellan\n"
                                     "event 0x10169 0\nevent 0x10168 0\nevent 0x1017D 0\nevent 0x1017C 0\n"
                                     "event 0x102F0 0\n"
                                     "hidden-bit 8192 8208 8224 8240 8256 8272 8288 8304 8320 8336\n"
                                     "variable 1\n");
    const BenchRun run = run_gaugebench(
        {"stress", QUELLAN_MODULE_PATH, "--frames", "50", "--seed", "3", "--rules", rules.string()}, STRESS_WORK_DIR);
    EXPECT_EQ(run.exit_code, 1u) << run.out << run.err;
    EXPECT_NE(run.out.find("lookup_var of variable "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" does not list it among the variables of gauge \"Quellan\""), std::string::npos) << run.out;
}
#endif

} // namespace
} // namespace stress_test
