// `gaugebench perf` as a gauge author runs it: its command line, --all over
// a folder, its exit status and what it prints.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "bench/perf/perf.h"
#include "bench/perf/timing.h"

namespace {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

Outcome perf(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = bench::perf::run_perf(args, out, err);
    return {status, out.str(), err.str()};
}

// A fresh, empty folder under the test's work folder.
std::filesystem::path empty_folder(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(PERF_WORK_DIR) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

TEST(PerfCommand, RefusesABadCommandLine) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--runs"},
        {"--runs", "0", "x.gau"},
        {"--runs", "1001", "x.gau"},
        {"--runs", "3x", "x.gau"},
        {"--all"},
        {"--all", "somewhere", "x.gau"},
        {"--fast", "x.gau"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const Outcome outcome = perf(args);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_NE(outcome.err.find("usage: gaugebench perf"), std::string::npos);
        EXPECT_EQ(outcome.out, "");
    }
}

TEST(PerfCommand, SaysWhyAFileIsNoGaugeModule) {
    const Outcome outcome = perf({"--runs", "1", std::string(GAUGE_TEST_MODULE_DIR) + "/NotADll.gau"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("NotADll.gau"), std::string::npos);
    EXPECT_NE(outcome.err.find("is not a Windows DLL"), std::string::npos);
}

TEST(PerfCommand, FailsAModuleThatAllocatesDuringFrames) {
    const Outcome outcome = perf({"--runs", "1", PERFHEAPFIXTURE_MODULE_PATH});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("heap calls during frames; a gauge must allocate nothing per frame."),
              std::string::npos);
    EXPECT_EQ(outcome.out.find("heap calls during frames: 0"), std::string::npos);
    EXPECT_NE(outcome.out.find("malloc of msvcrt.dll"), std::string::npos);
    EXPECT_NE(outcome.out.find("whole frame"), std::string::npos); // the figures are printed all the same
}

TEST(PerfCommand, AllFindsNoModulesInAnEmptyFolder) {
    const std::filesystem::path folder = empty_folder("empty");
    const Outcome outcome = perf({"--all", folder.string()});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("holds none of the four gauge modules"), std::string::npos);
}

#ifdef DRAVON_MODULE_PATH
TEST(PerfCommand, AllSkipsTheModulesAFolderLacks) {
    const std::filesystem::path folder = empty_folder("only_dravon");
    std::filesystem::copy_file(DRAVON_MODULE_PATH, folder / "Dravon.gau");
    const Outcome outcome = perf({"--runs", "1", "--all", folder.string()});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    for (const char* absent : {"Brenlow.gau", "Quellan.gau", "Vostrel.gau"}) {
        EXPECT_NE(outcome.out.find(std::string(absent) + ": not in "), std::string::npos) << absent;
    }
    EXPECT_NE(outcome.out.find("gauge \"Dravon\", header 610"), std::string::npos);
    EXPECT_NE(outcome.out.find("heap calls during frames: 0"), std::string::npos);
    EXPECT_NE(outcome.out.find("frames/s"), std::string::npos);
    EXPECT_NE(outcome.out.find("summary"), std::string::npos);
}
#endif

TEST(Spread, GivesSmallestMedianAndLargest) {
    struct Case {
        std::vector<double> figures;
        double min, median, max;
    } cases[] = {
        {{}, 0, 0, 0},
        {{4}, 4, 4, 4},
        {{3, 1, 2}, 1, 2, 3},
        {{5, 1, 4, 2}, 1, 3, 5},
    };
    for (const Case& c : cases) {
        const bench::perf::Spread s = bench::perf::spread_of(c.figures);
        EXPECT_EQ(s.min, c.min);
        EXPECT_EQ(s.median, c.median);
        EXPECT_EQ(s.max, c.max);
    }
}

} // namespace
