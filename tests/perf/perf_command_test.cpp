// `gaugebench perf` as a gauge author runs it: its command line, --all over
// a folder, its exit status and what it prints.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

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
        {"--json"},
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

TEST(PerfCommand, AFolderWithoutModulesIsRefused) {
    const std::filesystem::path folder = empty_folder("empty");
    const Outcome outcome = perf({folder.string()});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find(folder.string() + " holds no .gau module."), std::string::npos) << outcome.err;
}

#ifdef DRAVON_MODULE_PATH
// A folder stands for every .gau in it, whatever its name, and nothing else.
TEST(PerfCommand, AFolderMeasuresEveryModuleInIt) {
    const std::filesystem::path folder = empty_folder("two_modules");
    std::filesystem::copy_file(DRAVON_MODULE_PATH, folder / "Dravon.gau");
    std::filesystem::copy_file(DRAVON_MODULE_PATH, folder / "Lever.gau");
    std::ofstream(folder / "notes.txt") << "not a module";
    const Outcome outcome = perf({"--runs", "1", folder.string()});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    for (const char* module : {"Dravon.gau: gauge \"Dravon\", header 610", "Lever.gau: gauge \"Dravon\", header 610"}) {
        EXPECT_NE(outcome.out.find(module), std::string::npos) << module << "\n" << outcome.out;
    }
    EXPECT_EQ(outcome.out.find("notes.txt"), std::string::npos);
    EXPECT_NE(outcome.out.find("heap calls during frames: 0"), std::string::npos);
    EXPECT_NE(outcome.out.find("frames/s"), std::string::npos);
    EXPECT_NE(outcome.out.find("summary"), std::string::npos);
}

TEST(PerfCommand, JsonCarriesTheSameFigures) {
    const Outcome outcome = perf({"--runs", "1", "--json", DRAVON_MODULE_PATH, "no_such.gau"});
    EXPECT_EQ(outcome.status, 2); // the second cannot be measured
    const nlohmann::json document = nlohmann::json::parse(outcome.out);
    EXPECT_EQ(document["runs"], 1);
    ASSERT_EQ(document["modules"].size(), 1u);
    const nlohmann::json& dravon = document["modules"][0];
    EXPECT_EQ(dravon["gauge"], "Dravon");
    EXPECT_EQ(dravon["header_version"], 610);
    EXPECT_EQ(dravon["heap"]["during_frames"], 0);
    EXPECT_GT(dravon["host_frame"]["frames_per_second"].get<double>(), 0.0);
    bool whole_frame = false;
    for (const nlohmann::json& entry : dravon["entries"]) {
        EXPECT_LE(entry["module_ns"]["min"].get<double>(), entry["module_ns"]["median"].get<double>());
        whole_frame = whole_frame || entry["name"] == "whole frame";
    }
    EXPECT_TRUE(whole_frame);
    ASSERT_EQ(document["unmeasured"].size(), 1u);
    EXPECT_EQ(document["unmeasured"][0]["file"], "no_such.gau");
    EXPECT_FALSE(document["unmeasured"][0]["error"].get<std::string>().empty());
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
