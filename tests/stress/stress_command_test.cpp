// `gaugebench stress` against a fixture gauge that breaks each rule the stress
// checks, one built to trap on undefined behaviour, and bad command lines.
// The four modules' checked builds are stressed by their own CTest tests
// (stress_<module>_checked).
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "bench_process.h"

namespace stress_test {
namespace {

using gauge_test::BenchRun;
using gauge_test::is_bench_exit_code;
using gauge_test::run_gaugebench;

std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
}

BenchRun stress(const std::string& module, const std::string& frames, const std::string& seed) {
    return run_gaugebench({"stress", module, "--frames", frames, "--seed", seed}, STRESS_WORK_DIR);
}

TEST(StressCommand, ReportsEveryKindOfViolationOfTheFixtureGauge) {
    const BenchRun run = stress(STRESS_FIXTURE_MODULE_PATH, "400", "5");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 1u) << run.out << run.err;
    struct Expected {
        const char* rule;
        const char* text;
    };
    const Expected expected[] = {
        {"text NUL", "the text of element 1 (string, resource -1) of gauge \"StressFixture\" is not NUL-terminated "
                     "within its 4 characters"},
        {"text guard", "wrote past its text buffer of 4 characters and the NUL"},
        {"mouse table", "mouse record 1 (child) of gauge \"StressFixture\": mouse_flags changed from 0x20000000 to "
                        "0x20200000"},
        {"image flags", "element 2 (icon, resource 200) of gauge \"StressFixture\": image_flags changed from "
                        "0x00000000 to 0x40000000"},
        {"host-owned field", "element 2 (icon, resource 200) of gauge \"StressFixture\": previous_element "
                             "(host-owned: only the host writes it) changed"},
        {"event", "event 0x12345 with value 7 sent by trigger_key_event: neither the mouse-area table nor the code "
                  "of gauge \"StressFixture\" sends it"},
    };
    for (const Expected& e : expected) {
        EXPECT_NE(run.out.find(e.text), std::string::npos) << e.rule << " not reported:\n" << run.out;
    }
    // The table's own event, sent by the host and by the mouse function, is allowed.
    EXPECT_EQ(run.out.find("event 0x11001"), std::string::npos) << run.out;
    const std::regex violation_line(R"(violation: frame \d+, [^:]+: .+)");
    for (const std::string& line : lines_starting(run.out, "violation: ")) {
        EXPECT_TRUE(std::regex_match(line, violation_line)) << line;
    }
    EXPECT_NE(run.out.find("replay: gaugebench stress"), std::string::npos);
}

TEST(StressCommand, TheSameSeedReplaysTheSameViolations) {
    const BenchRun first = stress(STRESS_FIXTURE_MODULE_PATH, "300", "77");
    const BenchRun second = stress(STRESS_FIXTURE_MODULE_PATH, "300", "77");
    const BenchRun other = stress(STRESS_FIXTURE_MODULE_PATH, "300", "78");
    ASSERT_TRUE(first.finished && second.finished && other.finished);
    EXPECT_FALSE(lines_starting(first.out, "violation: ").empty());
    EXPECT_EQ(lines_starting(first.out, "violation: "), lines_starting(second.out, "violation: "));
    EXPECT_NE(lines_starting(first.out, "violation: "), lines_starting(other.out, "violation: "));
}

TEST(StressCommand, ATrapInTheCheckedBuildBecomesAReport) {
    const BenchRun run = stress(STRESS_TRAP_MODULE_PATH, "1000", "5");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 3u) << run.out << run.err;
    const std::regex report(R"(module trapped \(undefined behaviour\) at frame \d+ during update in the callback of element \d+ \(icon.* \(code at StressTrap\.gau\+0x[0-9A-F]+, .*stress_icon_cb)");
    EXPECT_TRUE(std::regex_search(run.out, report)) << run.out;
    EXPECT_NE(run.out.find("replay: gaugebench stress"), std::string::npos) << run.out;
}

// The same trap met by `run` and `show` names the scenario line or the one
// frame, instead of ending the process without a word.
TEST(StressCommand, ATrapDuringRunOrShowBecomesAReport) {
    const std::string scenario = std::string(STRESS_WORK_DIR) + "/trap_in_run.scn";
    {
        std::ofstream out(scenario, std::ios::binary);
        out << "# the icon's callback converts its value to an integer\nset 9002 1e300\nframes 1\n";
    }
    const BenchRun run = run_gaugebench({"run", STRESS_TRAP_MODULE_PATH, scenario}, STRESS_WORK_DIR);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 3u) << run.out << run.err;
    const std::regex run_report(R"(module trapped \(undefined behaviour\) at line 3 of .*trap_in_run\.scn in the callback of element \d+ \(icon.* \(code at StressTrap\.gau\+0x[0-9A-F]+, .*stress_icon_cb)");
    EXPECT_TRUE(std::regex_search(run.out, run_report)) << run.out;

    const BenchRun show = run_gaugebench({"show", STRESS_TRAP_MODULE_PATH, "--set", "9002=1e300", "-o",
                                          std::string(STRESS_WORK_DIR) + "/trap.png"},
                                         STRESS_WORK_DIR);
    ASSERT_TRUE(show.finished);
    EXPECT_EQ(show.exit_code, 3u) << show.out << show.err;
    EXPECT_NE(show.out.find("module trapped (undefined behaviour) at the one frame of show"), std::string::npos)
        << show.out;
}

TEST(StressCommand, ACallThatNeverReturnsBecomesAReport) {
    const BenchRun run = stress(STRESS_HANG_MODULE_PATH, "1000", "5");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 3u) << run.out << run.err;
    const std::regex report(R"(module did not return within 10 s at frame \d+ during update in the callback of element \d+ \(string)");
    EXPECT_TRUE(std::regex_search(run.out, report)) << run.out;
}

TEST(StressCommand, AWellBehavedGaugeRunsClean) {
    const BenchRun run = stress(DRAVON_MODULE_PATH, "2000", "9");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
    const std::regex summary(R"(stress: 2000 frames, \d+ calls, \d+ checks, 0 violations; \d+ events, )");
    EXPECT_TRUE(std::regex_search(run.out, summary)) << run.out;
}

// Each kill-and-install cycle ends the module's life and starts it again, as a
// host that reloads the panel: its deinit and init entries once per cycle
// (the stack figures count every call after the first init).
TEST(StressCommand, EveryCycleCallsTheModuleDeinitAndInitEntries) {
    const BenchRun run = stress(DRAVON_MODULE_PATH, "2000", "9");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
    std::smatch cycles;
    ASSERT_TRUE(std::regex_search(run.out, cycles, std::regex(R"(events, ([1-9]\d*) kill-and-install cycles)"))) << run.out;
    for (const char* entry : {"init", "deinit"}) {
        const std::regex calls(std::string(R"(the module )") + entry + R"( entry of Dravon\.gau \((\d+) calls?\))");
        std::smatch counted;
        ASSERT_TRUE(std::regex_search(run.out, counted, calls)) << entry << ":\n" << run.out;
        EXPECT_EQ(counted[1].str(), cycles[1].str()) << entry;
    }
    const BenchRun without = run_gaugebench(
        {"stress", DRAVON_MODULE_PATH, "--frames", "2000", "--seed", "9", "--no-module-entries"}, STRESS_WORK_DIR);
    ASSERT_TRUE(without.finished);
    EXPECT_EQ(without.exit_code, 0u) << without.out << without.err;
    EXPECT_EQ(without.out.find("module init entry"), std::string::npos) << without.out;
    EXPECT_NE(without.out.find("--no-module-entries"), std::string::npos) << "the replay line keeps the option";
}

// A panel of Dravon.gau and Brenlow.gau (their checked builds where the tree
// makes them), copied with their rules
// into `folder`; `brenlow_rules`, when given, replaces Brenlow's own.
std::string panel_of_two(const std::string& folder, const std::string& brenlow_rules = {}) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(STRESS_WORK_DIR) / folder;
    fs::remove_all(dir); // fresh copies each run
    fs::create_directories(dir);
    for (const char* file : {"Dravon.gau", "Dravon.rules", "Brenlow.gau", "Brenlow.rules"}) {
        fs::copy_file(fs::path(PANEL_MODULE_DIR) / file, dir / file);
    }
    if (!brenlow_rules.empty()) std::ofstream(dir / "Brenlow.rules", std::ios::binary) << brenlow_rules;
    const fs::path panel = dir / "two.panel";
    std::ofstream(panel, std::ios::binary) << "panel 300 250\nbackground #202020\n"
                                              "gauge Dravon.gau Dravon at 10 10\ngauge Brenlow.gau Brenlow at 150 5\n";
    return panel.string();
}

TEST(StressCommand, APanelStressesEveryGaugeWithItsOwnRules) {
    const BenchRun run = stress(panel_of_two("panel_clean"), "1500", "11");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
    EXPECT_TRUE(lines_starting(run.out, "violation: ").empty()) << run.out;
    for (const char* gauge : {"Dravon", "Brenlow"}) {
        const std::regex figures("stress gauge \"" + std::string(gauge) + R"(": 1500 frames, [1-9]\d* calls, )");
        EXPECT_TRUE(std::regex_search(run.out, figures)) << gauge << ":\n" << run.out;
        EXPECT_NE(run.out.find(std::string(gauge) + ".rules"), std::string::npos) << run.out;
    }
    const std::regex in_all(R"(stress in all: 1500 frames, \d+ calls, \d+ checks, 0 violations; )");
    EXPECT_TRUE(std::regex_search(run.out, in_all)) << run.out;
}

// Rules that allow Brenlow's code no event: its events are its violations,
// each naming it, and Dravon's run stays clean.
TEST(StressCommand, APanelNamesTheGaugeWhoseRulesAreBroken) {
    const BenchRun run = stress(panel_of_two("panel_narrow", "gauge Brenlow\n"), "1500", "11");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 1u) << run.out << run.err;
    const std::vector<std::string> violations = lines_starting(run.out, "violation: ");
    ASSERT_FALSE(violations.empty()) << run.out;
    for (const std::string& line : violations) {
        EXPECT_EQ(line.rfind("violation: gauge \"Brenlow\", frame ", 0), 0u) << line;
        EXPECT_EQ(line.find("Dravon"), std::string::npos) << line;
    }
    EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(stress gauge "Dravon": 1500 frames, \d+ calls, \d+ checks, 0 violations;)")))
        << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(stress gauge "Brenlow": 1500 frames, \d+ calls, \d+ checks, [1-9]\d* violations?;)")))
        << run.out;
}

TEST(StressCommand, RefusesABadCommandLine) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"stress"}, "stress takes one module or panel file"},
        {{"stress", DRAVON_MODULE_PATH, "--frames", "0"}, "--frames takes a whole number from 1 to"},
        {{"stress", DRAVON_MODULE_PATH, "--frames", "1e9"}, "--frames takes a whole number from 1 to"},
        {{"stress", DRAVON_MODULE_PATH, "--seed", "-1"}, "--seed takes a whole number from 0 to 0xFFFFFFFF"},
        {{"stress", DRAVON_MODULE_PATH, "--seed", "0x100000000"}, "--seed takes a whole number from 0 to 0xFFFFFFFF"},
        {{"stress", DRAVON_MODULE_PATH, "--loud"}, "Unknown option '--loud'."},
        {{"stress", DRAVON_MODULE_PATH, "--gauge", "Nope"}, "has no gauge named \"Nope\""},
        {{"stress", panel_of_two("panel_usage"), "--rules", "Dravon.rules"}, "on a panel each gauge's rules are NAME.rules"},
    };
    for (const Case& c : cases) {
        const BenchRun run = run_gaugebench(c.args, STRESS_WORK_DIR);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exit_code, 2u) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

} // namespace
} // namespace stress_test
