// Guided stress on a gauge this tree does not ship: the COM radio fixture
// (fixtures/com_radio.cpp), whose faults lie inside its valid band, where
// hostile values seldom go. Coverage of its checked build must lead stress
// to each fault within 20 000 frames on every one of ten seeds, and never to
// a false one on the correct twin.
#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/stress/frame_input.h"
#include "bench/tool/values.h"
#include "bench_process.h"

namespace stress_test {
namespace {

using gauge_test::BenchRun;
using gauge_test::run_gaugebench;

const std::string com_dir = COM_RADIO_DIR;
constexpr int seeds = 10;

std::string module_of(const std::string& variant) { return com_dir + "/" + variant + ".gau"; }

BenchRun stress(const std::string& variant, int seed, const std::string& frames = "20000") {
    return run_gaugebench({"stress", module_of(variant), "--frames", frames, "--seed", std::to_string(seed),
                           "--violations", variant + "_violations_" + std::to_string(seed)},
                          STRESS_WORK_DIR, 120);
}

// A frame's value reaches the host as its scenario line would write it, to
// the bit, whatever shortcut as_written takes for most numbers, the first
// time and again.
TEST(GuidedStress, AValueReachesTheHostAsItsScenarioLineReadsBack) {
    const double values[] = {0.0, -0.0, 1.0, -0.1, 118.975, 1e308, -2.2250738585072014e-308, 4.9e-324, -1e-310,
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::signaling_NaN()};
    for (double v : values) {
        const double read_back = bench::tool::parse_value(bench::tool::format_value(v))
                                     .value_or(std::numeric_limits<double>::quiet_NaN());
        EXPECT_EQ(std::bit_cast<uint64_t>(bench::stress::as_written(v)), std::bit_cast<uint64_t>(read_back)) << v;
        EXPECT_EQ(std::bit_cast<uint64_t>(bench::stress::as_written(v)), std::bit_cast<uint64_t>(read_back)) << v << ", again";
    }
}

struct Shrunk {
    std::string file;
    std::string sentence;
};

// Every "shrunk: FILE, F frames and A actions, shows: SENTENCE" line of a run.
std::vector<Shrunk> shrunk_scenarios(const std::string& out) {
    static const std::regex line(R"(shrunk: (\S+\.scn), \d+ frames? and \d+ actions?, shows: ([^\r\n]+))");
    std::vector<Shrunk> found;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it) {
        found.push_back({(*it)[1], (*it)[2]});
    }
    return found;
}

struct Fault {
    const char* variant;
    const char* sentence; // what the violation says, after "violation: frame F, CALL: "
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.variant; }

class GuidedStress : public ::testing::TestWithParam<Fault> {};

const Fault faults[] = {
    {"ComRadioOverflow", "the callback of element 1 (string, resource -1) of gauge \"ComRadio\" wrote past its text "
                         "buffer of 6 characters and the NUL."},
    {"ComRadioLookup", "lookup_var of variable 9103: "},
};

INSTANTIATE_TEST_SUITE_P(ComRadio, GuidedStress, ::testing::ValuesIn(faults),
                         [](const auto& info) { return std::string(info.param.variant); });

// ... each with a shrunk scenario of a frame or two that `run` replays to the
// same sentence.
TEST_P(GuidedStress, FindsTheFaultInsideTheBandOnEverySeedAndShrinksIt) {
    for (int seed = 1; seed <= seeds; ++seed) {
        const BenchRun run = stress(GetParam().variant, seed);
        ASSERT_TRUE(run.finished) << "seed " << seed;
        EXPECT_EQ(run.exit_code, 1u) << "seed " << seed << "\n" << run.out << run.err;
        EXPECT_NE(run.out.find(std::string(": ") + GetParam().sentence), std::string::npos)
            << "seed " << seed << "\n" << run.out;
        EXPECT_NE(run.out.find("guided by coverage: "), std::string::npos) << run.out;

        const std::vector<Shrunk> shrunk = shrunk_scenarios(run.out);
        const auto of_fault = std::find_if(shrunk.begin(), shrunk.end(), [](const Shrunk& s) {
            return s.sentence.find(GetParam().sentence) != std::string::npos;
        });
        ASSERT_NE(of_fault, shrunk.end()) << "seed " << seed << "\n" << run.out;
        const BenchRun replay = run_gaugebench({"run", module_of(GetParam().variant), of_fault->file}, STRESS_WORK_DIR, 60);
        EXPECT_EQ(replay.exit_code, 1u) << of_fault->file << "\n" << replay.out << replay.err;
        EXPECT_NE(replay.out.find(of_fault->sentence), std::string::npos)
            << "seed " << seed << ": " << of_fault->sentence << "\n" << replay.out;
    }
}

// Shrunk to the frame that shows it: a value in the band, and for the look-up
// the mouse action that swaps.
TEST(GuidedStressShrinking, LeavesOneFrameOfTheOverflow) {
    const BenchRun run = stress("ComRadioOverflow", 1);
    const std::vector<Shrunk> shrunk = shrunk_scenarios(run.out);
    ASSERT_FALSE(shrunk.empty()) << run.out;
    EXPECT_NE(run.out.find("shrunk: " + shrunk.front().file + ", 1 frame and 2 actions"), std::string::npos) << run.out;
}

// The shrunk scenario names the rules file stress was given, quoted where
// its path holds a blank, so that `run` reads it back as one word.
TEST(GuidedStressShrinking, NamesARulesFileWhosePathHoldsABlank) {
    const std::string rules = "rules with blanks.rules";
    std::ofstream(std::string(STRESS_WORK_DIR) + "/" + rules, std::ios::binary)
        << std::ifstream(com_dir + "/ComRadioLookup.rules", std::ios::binary).rdbuf();
    const BenchRun run = run_gaugebench({"stress", module_of("ComRadioLookup"), "--frames", "20000", "--seed", "1",
                                         "--rules", rules, "--violations", "blank_rules_violations"},
                                        STRESS_WORK_DIR, 120, STRESS_WORK_DIR);
    const std::vector<Shrunk> shrunk = shrunk_scenarios(run.out);
    ASSERT_FALSE(shrunk.empty()) << run.out << run.err;
    const BenchRun replay =
        run_gaugebench({"run", module_of("ComRadioLookup"), shrunk.front().file}, STRESS_WORK_DIR, 60, STRESS_WORK_DIR);
    EXPECT_EQ(replay.exit_code, 1u) << replay.out << replay.err;
    EXPECT_NE(replay.out.find(shrunk.front().sentence), std::string::npos) << replay.out << replay.err;
}

TEST(GuidedStressCorrectGauge, GivesNoViolationOnAnySeed) {
    for (int seed = 1; seed <= seeds; ++seed) {
        const BenchRun run = stress("ComRadio", seed);
        ASSERT_TRUE(run.finished) << "seed " << seed;
        EXPECT_EQ(run.exit_code, 0u) << "seed " << seed << "\n" << run.out << run.err;
        EXPECT_EQ(run.out.find("violation: "), std::string::npos) << "seed " << seed << "\n" << run.out;
    }
}

// Without the durations, two runs with one seed print the same, line for line.
TEST(GuidedStressCorrectGauge, TheSameSeedReplaysTheSameRun) {
    auto without_timing = [](const std::string& text) {
        return std::regex_replace(text, std::regex(R"(; [0-9.]+ s, [0-9.]+ frames/s)"), "");
    };
    const BenchRun first = stress("ComRadioLookup", 4, "3000");
    const BenchRun second = stress("ComRadioLookup", 4, "3000");
    EXPECT_EQ(without_timing(first.out), without_timing(second.out));
}

// The report: edges reached of the module's edges, and the functions never
// entered by name, from the link map beside the module.
TEST(GuidedStressCorrectGauge, ReportsEdgesAndTheFunctionsNeverEntered) {
    const BenchRun run = stress("ComRadio", 1, "2000");
    const std::regex edges(R"(coverage: (\d+) of (\d+) edges reached \([0-9.]+%\))");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.out, m, edges)) << run.out;
    EXPECT_GT(std::stoi(m[1]), 0);
    EXPECT_LE(std::stoi(m[1]), std::stoi(m[2]));
    // No mouse action reaches the fixture's service-menu area.
    const size_t never = run.out.find("coverage: 1 function never entered:");
    ASSERT_NE(never, std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  (anonymous namespace)::com_service_menu_cb(PIXPOINT*, unsigned int)", never),
              std::string::npos)
        << run.out;
}

// A release build has no coverage table: the run is not guided, and says so once.
TEST(GuidedStressReleaseModule, FallsBackAndSaysSoOnce) {
    const BenchRun run = run_gaugebench({"stress", DRAVON_RELEASE_PATH, "--frames", "300", "--seed", "1"},
                                        STRESS_WORK_DIR, 120);
    EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
    const std::string note = "has no coverage table (a release build), so the run is not guided";
    const size_t at = run.out.find(note);
    ASSERT_NE(at, std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(note, at + 1), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("coverage: "), std::string::npos) << run.out;
}

} // namespace
} // namespace stress_test
