// The bench on hostile files: files that are not gauge modules, modules cut
// short, modules whose lists never end or loop, and scenario files of binary
// garbage, NUL bytes, huge lines and very long numbers. Each must get a clear
// error and a non-zero exit from every command, never a crash or a hang.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bench_process.h"

namespace stress_test {
namespace {

using gauge_test::BenchRun;
using gauge_test::is_bench_exit_code;
using gauge_test::run_gaugebench;

struct HostileFile {
    const char* name; // test name
    std::string path;
};

std::string generated(const char* file) { return std::string(HOSTILE_DIR "/modules/") + file; }
std::string test_module(const char* file) { return std::string(GAUGE_TEST_MODULE_DIR "/") + file; }

std::vector<HostileFile> hostile_modules() {
    std::vector<HostileFile> files = {
        {"text", generated("text.gau")},
        {"empty", generated("empty.gau")},
        {"random_bytes", generated("random.gau")},
        {"mz_then_random_bytes", generated("mz_random.gau")},
        {"pe_header_offset_beyond_the_file", generated("header_offset_beyond.gau")},
        {"pe_headers_of_garbage", generated("pe_garbage.gau")},
        {"truncated_to_2_bytes", generated("truncated_2.gau")},
        {"truncated_to_64_bytes", generated("truncated_64.gau")},
        {"truncated_to_300_bytes", generated("truncated_300.gau")},
        {"truncated_to_1024_bytes", generated("truncated_1024.gau")},
        {"truncated_to_half", generated("truncated_half.gau")},
        {"truncated_by_its_last_byte", generated("truncated_last_byte.gau")},
        {"a_program", GAUGEBENCH_PATH},
        {"a_dll_without_linkage", test_module("NoLinkage.gau")},
        {"wrong_module_id", test_module("BrokenWrongId.gau")},
        {"unknown_header_version", test_module("BrokenHeaderVersion.gau")},
        {"next_list_without_end", test_module("BrokenUnterminatedList.gau")},
        {"mouse_table_with_open_parent", test_module("BrokenUnbalancedMouse.gau")},
        {"missing_bitmap", test_module("BrokenMissingBitmap.gau")},
        {"four_bit_bitmap", test_module("BrokenFourBitBitmap.gau")},
    };
#if defined(CHECK_FIXTURE_DIR)
    const std::pair<const char*, const char*> check_fixtures[] = {
        {"gauge_list_without_end", "unterminated_gauge_list.gau"},
        {"next_list_looping_to_the_root", "loop_to_root.gau"},
        {"element_in_two_lists", "element_in_two_lists.gau"},
        {"next_list_running_out_of_its_section", "unterminated_next_list.gau"},
        {"failure_list_without_end", "unterminated_failures.gau"},
        {"mouse_table_without_end", "mouse_without_eol.gau"},
    };
    for (const auto& [name, file] : check_fixtures) files.push_back({name, std::string(CHECK_FIXTURE_DIR "/") + file});
#endif
    return files;
}

enum class Command { show, run, check, stress };

// Outputs, should a command get as far as writing any, go to a place of the
// test's own: the tests run in parallel.
std::vector<std::string> arguments(Command command, const HostileFile& file) {
    const std::string output = std::string(STRESS_WORK_DIR "/") + file.name;
    switch (command) {
    case Command::show: return {"show", file.path, "-o", output + ".png"};
    case Command::run: return {"run", file.path, HOSTILE_DIR "/scenarios/good.scn", "--out", output + ".out"};
    case Command::check: return {"check", file.path};
    case Command::stress: return {"stress", file.path, "--frames", "50", "--seed", "1"};
    }
    return {};
}

const char* command_name(Command command) {
    switch (command) {
    case Command::show: return "show";
    case Command::run: return "run";
    case Command::check: return "check";
    case Command::stress: return "stress";
    }
    return "?";
}

class HostileModule : public testing::TestWithParam<std::tuple<Command, HostileFile>> {};

TEST_P(HostileModule, GetsAClearErrorAndANonZeroExit) {
    const auto& [command, file] = GetParam();
    const BenchRun run = run_gaugebench(arguments(command, file), STRESS_WORK_DIR);
    ASSERT_TRUE(run.finished) << "gaugebench " << command_name(command) << " hung on " << file.path;
    ASSERT_TRUE(is_bench_exit_code(run.exit_code)) << "gaugebench crashed with exit code 0x" << std::hex
                                                   << run.exit_code << "\n" << run.out << run.err;
    const std::string prefix = std::string("gaugebench ") + command_name(command) + ": ";
    const bool refused = run.exit_code == 2 && run.err.rfind(prefix, 0) == 0;
    switch (command) {
    case Command::check:
        // check's findings are its own tests' business: here, an error and not a pass.
        EXPECT_TRUE(run.exit_code == 1 || run.exit_code == 2) << run.out << run.err;
        EXPECT_FALSE(run.out.empty() && run.err.empty());
        return;
    case Command::run:
        // A gauge that loads but cannot be installed fails the run's start, in
        // the run's report and its result.json.
        EXPECT_TRUE(refused || (run.exit_code == 1 && run.out.find(": failed: start: ") != std::string::npos))
            << run.exit_code << "\n" << run.out << run.err;
        break;
    case Command::show:
    case Command::stress: EXPECT_TRUE(refused) << run.exit_code << "\n" << run.out << run.err; break;
    }
    EXPECT_LT(run.err.size(), 2000u) << "an error is a sentence, not a dump:\n" << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileModule,
    testing::Combine(testing::Values(Command::show, Command::run, Command::check, Command::stress),
                     testing::ValuesIn(hostile_modules())),
    [](const testing::TestParamInfo<HostileModule::ParamType>& info) {
        return std::string(command_name(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
    });

struct HostileScenario {
    const char* file;
    int bad_lines; // how many lines are bad; 0 when that depends on how the bytes fall into lines
};

class HostileScenarioFile : public testing::TestWithParam<HostileScenario> {};

TEST_P(HostileScenarioFile, IsRejectedBeforeAnythingRuns) {
    const HostileScenario& scenario = GetParam();
    const std::string file = scenario.file;
    const BenchRun run = run_gaugebench({"run", DRAVON_MODULE_PATH, HOSTILE_DIR "/scenarios/" + file, "--out",
                                         STRESS_WORK_DIR "/" + file + ".out"},
                                        STRESS_WORK_DIR);
    ASSERT_TRUE(run.finished) << "gaugebench run hung on " << scenario.file;
    ASSERT_TRUE(is_bench_exit_code(run.exit_code)) << "gaugebench crashed with exit code 0x" << std::hex
                                                   << run.exit_code;
    EXPECT_EQ(run.exit_code, 2u) << run.out << run.err.substr(0, 2000);
    const std::string count = scenario.bad_lines > 0 ? std::to_string(scenario.bad_lines) + " " : "";
    EXPECT_NE(run.err.find(count + "bad line(s) in "), std::string::npos) << run.err.substr(0, 2000);
    EXPECT_NE(run.err.find("nothing was run"), std::string::npos) << run.err.substr(0, 2000);
    EXPECT_EQ(run.out.find("expectations passed"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Files, HostileScenarioFile,
                         testing::Values(HostileScenario{"binary.scn", 0}, HostileScenario{"nul_bytes.scn", 4},
                                         HostileScenario{"huge_line.scn", 1}, HostileScenario{"huge_word.scn", 1},
                                         HostileScenario{"long_numbers.scn", 10},
                                         HostileScenario{"many_bad_lines.scn", 20000},
                                         HostileScenario{"utf16.scn", 0},
                                         HostileScenario{"control_characters.scn", 0}),
                         [](const testing::TestParamInfo<HostileScenario>& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

// A scenario of the test's own in the work folder.
std::string write_scenario(const std::string& name, const std::string& text) {
    const std::string path = std::string(STRESS_WORK_DIR "/") + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// StressFixture's display callback writes 9 bytes into its buffer of 4
// characters and the NUL for a value above 1e100: the run stops at that line.
TEST(HostileRun, StopsAtTheFrameWhoseTextRunsPastItsBuffer) {
    const std::string scenario = write_scenario("overrun.scn", "frames 1\nset 9001 1e200\nframes 3\nexpect var 9001 1e200\n");
    const BenchRun run = run_gaugebench({"run", STRESS_FIXTURE_MODULE_PATH, scenario, "--out", STRESS_WORK_DIR "/overrun.out"},
                                        STRESS_WORK_DIR);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 1u) << run.out << run.err;
    EXPECT_NE(run.out.find("overrun.scn:3: failed: frames 3: the host stopped the run: the callback of element 1 "
                           "(string, resource -1) of gauge \"StressFixture\" wrote past its text buffer of 4 characters "
                           "and the NUL."),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("0 of 1 expectations passed"), std::string::npos) << run.out; // line 4 never ran
}

// A gauge whose install fails is reported once, at the run's start: the kill
// that releases it afterwards meets only that fault's consequences.
TEST(HostileRun, AFaultAtTheStartIsReportedOnce) {
    const std::string scenario = write_scenario("stopped.scn", "frames 1\nexpect var 1 0\n");
    const BenchRun run = run_gaugebench(
        {"run", test_module("BrokenUnbalancedMouse.gau"), scenario, "--out", STRESS_WORK_DIR "/stopped.out"}, STRESS_WORK_DIR);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 1u) << run.out << run.err;
    EXPECT_EQ(count_of(run.out, ": failed: "), 1u) << run.out;
    EXPECT_NE(run.out.find("stopped.scn:0: failed: start: the host stopped the run: the mouse-area table"),
              std::string::npos)
        << run.out;
}

// An output folder holds one run's files and a verdict that is true: a run
// that crashes or hangs after a passing one into the same --out leaves a
// result.json that says so and none of the old pictures; a failing run
// after a passing one leaves none of its snapshots.
struct StoppingModule {
    const char* name;
    const char* module;
    const char* stopping_line; // makes the module crash or hang at the next frame
    const char* sentence;      // how the run's report and result.json begin the reason
};

class StaleOutputs : public testing::TestWithParam<StoppingModule> {};

TEST_P(StaleOutputs, NeverOutliveTheRunThatReplacesThem) {
    namespace fs = std::filesystem;
    const StoppingModule& m = GetParam();
    const fs::path out = fs::path(STRESS_WORK_DIR) / (std::string("stale_") + m.name);
    fs::remove_all(out);
    const auto run_into_out = [&](const std::string& scenario_name, const std::string& text) {
        const std::string scenario = write_scenario(std::string("stale_") + m.name + "_" + scenario_name, text);
        BenchRun run = run_gaugebench({"run", m.module, scenario, "--out", out.string()}, STRESS_WORK_DIR, 60);
        EXPECT_TRUE(run.finished) << scenario_name;
        return run;
    };
    const std::string passing = "frames 1\nsnapshot up\nexpect var 9002 0\n";
    const auto pass_first = [&] {
        const BenchRun passed = run_into_out("passing.scn", passing);
        ASSERT_EQ(passed.exit_code, 0u) << passed.out << passed.err;
        ASSERT_TRUE(fs::exists(out / "up.png"));
        ASSERT_NE(gauge_test::read_file(out / "result.json").find("\"passed\": true"), std::string::npos);
    };

    pass_first();
    const BenchRun stopped = run_into_out("stopping.scn", passing + m.stopping_line + "\nframes 1\nexpect var 9002 0\n");
    EXPECT_EQ(stopped.exit_code, 3u) << stopped.out << stopped.err;
    EXPECT_NE(stopped.out.find(m.sentence), std::string::npos) << stopped.out;
    const std::string result = gauge_test::read_file(out / "result.json");
    EXPECT_NE(result.find("\"passed\": false"), std::string::npos) << result;
    EXPECT_NE(result.find(std::string("\"stopped\": \"") + m.sentence), std::string::npos) << result;
    EXPECT_NE(result.find("\"expectations\": 1, \"passed\": 1"), std::string::npos) << "the figures so far: " << result;
    EXPECT_FALSE(fs::exists(out / "up.png")) << "a picture of the earlier run";
    EXPECT_FALSE(fs::exists(out.string() + ".partial"));

    pass_first();
    const BenchRun failed = run_into_out("failing.scn", "frames 1\nexpect var 9002 1\n");
    EXPECT_EQ(failed.exit_code, 1u) << failed.out << failed.err;
    EXPECT_NE(gauge_test::read_file(out / "result.json").find("\"passed\": false"), std::string::npos);
    EXPECT_FALSE(fs::exists(out / "up.png")) << "a snapshot of the earlier run";

    pass_first();
    const BenchRun not_started = run_into_out("not_started.scn", "frames 1\nfly high\n");
    EXPECT_EQ(not_started.exit_code, 2u) << not_started.out << not_started.err;
    const std::string verdict = gauge_test::read_file(out / "result.json");
    EXPECT_NE(verdict.find("\"passed\": false"), std::string::npos) << verdict;
    EXPECT_NE(verdict.find("\"stopped\": \"the run could not start: 1 bad line(s)"), std::string::npos) << verdict;
    EXPECT_FALSE(fs::exists(out / "up.png")) << "a snapshot of the run before the one that could not start";
}

// A run that cannot start makes no output folder where there was none.
TEST(HostileRun, ThatCannotStartMakesNoOutputFolder) {
    namespace fs = std::filesystem;
    const fs::path out = fs::path(STRESS_WORK_DIR) / "never_made";
    fs::remove_all(out);
    const std::string scenario = write_scenario("never_made.scn", "frames 1\nfly high\n");
    const BenchRun run = run_gaugebench({"run", DRAVON_MODULE_PATH, scenario, "--out", out.string()}, STRESS_WORK_DIR);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 2u) << run.out << run.err;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(out.string() + ".partial"));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, StaleOutputs,
    testing::Values(StoppingModule{"crash", STRESS_TRAP_MODULE_PATH, "set 9002 1e300",
                                   "module trapped (undefined behaviour) at line 5 of "},
                    StoppingModule{"hang", STRESS_HANG_MODULE_PATH, "set 9001 1e301",
                                   "module did not return within 10 s at line 5 of "}),
    [](const testing::TestParamInfo<StoppingModule>& info) { return std::string(info.param.name); });

// A folder the run cannot call its own is refused before anything runs, and
// nothing in it is touched.
TEST(HostileRun, LeavesAFolderOfOtherFilesAlone) {
    namespace fs = std::filesystem;
    const fs::path out = fs::path(STRESS_WORK_DIR) / "not_outputs";
    fs::remove_all(out);
    fs::create_directories(out);
    std::ofstream(out / "notes.txt", std::ios::binary) << "mine\n";
    const std::string scenario = write_scenario("not_outputs.scn", "frames 1\nexpect var 9002 0\n");
    const BenchRun run = run_gaugebench({"run", DRAVON_MODULE_PATH, scenario, "--out", out.string()}, STRESS_WORK_DIR);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 2u) << run.out << run.err;
    EXPECT_NE(run.err.find("holds files that are no run's outputs (it has no result.json)"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(gauge_test::read_file(out / "notes.txt"), "mine\n");
    EXPECT_FALSE(fs::exists(out.string() + ".partial"));
}

} // namespace
} // namespace stress_test
