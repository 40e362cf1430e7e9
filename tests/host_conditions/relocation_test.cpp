// A module loaded where its preferred base is taken: the loader relocates it,
// and everything it does is the same. The demo scenarios and a stress run of
// each module, relocated and not, give identical results; a module without
// relocations is refused by the host and reported by `check`.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "bench/host/call_conditions.h"
#include "bench_process.h"
#include "module_builds.h"
#include "framework/host_ids.h"

namespace {

namespace fs = std::filesystem;
using gauge_test::read_file;
using gauge_test::run_gaugebench;

// Relocated loading for the life of a test.
struct RelocatedLoading {
    RelocatedLoading() { bench::load_modules_relocated(true); }
    ~RelocatedLoading() { bench::load_modules_relocated(false); }
};

struct ModuleCase {
    std::string name; // "Dravon", "DravonChecked"
    std::string path;
};

// Every build of the four modules that the tree makes.
std::vector<ModuleCase> module_cases() {
    std::vector<ModuleCase> cases;
    for (const char* module : {"Dravon", "Brenlow", "Quellan", "Vostrel"}) {
        for (const gauge_test::ModuleBuild& build : gauge_test::builds_of(module)) {
            cases.push_back({gauge_test::label(build), build.path});
        }
    }
    return cases;
}

std::string case_name(const ::testing::TestParamInfo<ModuleCase>& info) { return info.param.name; }

std::string work_dir(const std::string& name) {
    const fs::path dir = fs::path(RELOCATION_WORK_DIR) / name;
    fs::create_directories(dir);
    return dir.string();
}

class Relocated : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(Relocated, LoadsAwayFromItsPreferredBaseAndRuns) {
    RelocatedLoading relocated;
    std::string error;
    std::unique_ptr<bench::Module> module = bench::Module::load(GetParam().path, error);
    ASSERT_NE(module, nullptr) << error;
    const auto at = reinterpret_cast<uintptr_t>(module->handle());
    EXPECT_NE(at, module->memory().pe().image_base) << "the loader was to move it off its preferred base";
    bench::Host host;
    host.attach(*module);
    bench::GaugeSession session(host, *module, module->gauge());
    session.start();
    for (int i = 0; i < 5; ++i) session.frame();
    EXPECT_EQ(host.take_faults(), std::vector<std::string>{});
}

// The stress figures of a run, its timing left out: every count and the
// violations. The stack figures are measurements, not results: the sound
// gauge's include the sound library's frames, which vary with what the
// library reads from disk.
std::vector<std::string> stress_figures(const std::string& out) {
    static const std::regex timing(R"(; [0-9.]+ s, [0-9.]+ frames/s)");
    static const std::regex relocation(R"(, relocated from 0x[0-9A-F]+ to 0x[0-9A-F]+)");
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(start, end - start);
        line = std::regex_replace(std::regex_replace(line, timing, ""), relocation, "");
        if (line.rfind("stack:", 0) == 0) break; // measurements, not results: Vostrel's include Audrel's frames
        if (line.rfind("replay:", 0) != 0) lines.push_back(line); // the replay line names --relocate
        start = end + 1;
    }
    return lines;
}

TEST_P(Relocated, StressRunGivesTheSameFiguresAsAtItsPreferredBase) {
    const std::string dir = work_dir(std::string("stress_") + GetParam().name);
    const std::vector<std::string> args = {"stress", GetParam().path, "--frames", "3000", "--seed", "20240611"};
    std::vector<std::string> relocated_args = args;
    relocated_args.push_back("--relocate");
    const gauge_test::BenchRun plain = run_gaugebench(args, dir, 120);
    const gauge_test::BenchRun relocated = run_gaugebench(relocated_args, dir, 120);
    ASSERT_TRUE(plain.finished && relocated.finished);
    EXPECT_EQ(plain.exit_code, 0u) << plain.out << plain.err;
    EXPECT_EQ(relocated.exit_code, 0u) << relocated.out << relocated.err;
    EXPECT_NE(relocated.out.find(", relocated from "), std::string::npos) << relocated.out;
    EXPECT_EQ(stress_figures(relocated.out), stress_figures(plain.out));
    // Each entry point's stack use closes the report, the update routine among them.
    const size_t stack = plain.out.find("\nstack: the most bytes each entry point's own frames used");
    ASSERT_NE(stack, std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find(" the update routine of gauge \"", stack), std::string::npos) << plain.out;
}

INSTANTIATE_TEST_SUITE_P(Modules, Relocated, ::testing::ValuesIn(module_cases()), case_name);

struct ScenarioCase {
    const char* name; // the scenario's and its references' name
    const char* module;
};

class RelocatedScenario : public ::testing::TestWithParam<ScenarioCase> {};

// Both runs pass against the same references; every output that is not a
// picture (pictures are judged by the references) is the same byte for byte.
TEST_P(RelocatedScenario, PassesWithTheSameEventsAndSounds) {
    const std::string scenario = std::string(BENCH_SCENARIO_DIR) + "/" + GetParam().name + ".scn";
    const std::string plain_out = work_dir(std::string("scenario_") + GetParam().name + "_plain");
    const std::string relocated_out = work_dir(std::string("scenario_") + GetParam().name + "_relocated");
    // The runs' own output is captured beside the output folders, which hold one run's files only.
    const std::string captured = work_dir(std::string("scenario_") + GetParam().name + "_captured");
    const gauge_test::BenchRun plain = run_gaugebench({"run", GetParam().module, scenario, "--out", plain_out}, captured, 60);
    const gauge_test::BenchRun relocated =
        run_gaugebench({"run", GetParam().module, scenario, "--out", relocated_out, "--relocate"}, captured, 60);
    ASSERT_TRUE(plain.finished && relocated.finished);
    EXPECT_EQ(plain.exit_code, 0u) << plain.out << plain.err;
    EXPECT_EQ(relocated.exit_code, 0u) << relocated.out << relocated.err;
    for (const char* output : {"events.jsonl", "result.json", "sound_calls.txt"}) {
        SCOPED_TRACE(output);
        EXPECT_EQ(read_file(fs::path(relocated_out) / output), read_file(fs::path(plain_out) / output));
    }
    EXPECT_FALSE(read_file(fs::path(plain_out) / "events.jsonl").empty());
}

const ScenarioCase scenarios[] = {
    {"dravon", DRAVON_MODULE_PATH},
    {"brenlow", BRENLOW_MODULE_PATH},
    {"quellan", QUELLAN_MODULE_PATH},
    {"vostrel", VOSTREL_MODULE_PATH},
};

INSTANTIATE_TEST_SUITE_P(Demo, RelocatedScenario, ::testing::ValuesIn(scenarios),
                         [](const auto& info) { return std::string(info.param.name); });

// A copy of Dravon.gau whose base relocation table was removed.
TEST(WithoutRelocations, TheHostRefusesToLoadItWhereItCannotGoAndSaysWhy) {
    RelocatedLoading relocated;
    std::string error;
    std::unique_ptr<bench::Module> module = bench::Module::load(NO_RELOCATIONS_MODULE_PATH, error);
    EXPECT_EQ(module, nullptr);
    EXPECT_NE(error.find("must be relocated: link it with its base relocation table"), std::string::npos) << error;
}

TEST(WithoutRelocations, CheckReportsTheMissingTableAsAnErrorWithTheFix) {
    const gauge_test::BenchRun check = run_gaugebench({"check", NO_RELOCATIONS_MODULE_PATH}, work_dir("check"));
    ASSERT_TRUE(check.finished);
    EXPECT_EQ(check.exit_code, 1u) << check.out << check.err;
    EXPECT_NE(check.out.find("error [image.relocatable] image > base relocation table: is missing, so the module "
                             "loads only at its preferred base"),
              std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find("Fix: Link it as a DLL with its relocations"), std::string::npos) << check.out;
    const gauge_test::BenchRun good = run_gaugebench({"check", DRAVON_MODULE_PATH}, work_dir("check"));
    EXPECT_EQ(good.out.find("image.relocatable"), std::string::npos) << good.out;
}

} // namespace
