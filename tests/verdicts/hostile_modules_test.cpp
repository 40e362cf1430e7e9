// Every command that runs module code, against a module that hangs or dies in
// one place: the run ends in bounded time with exit 3 and one sentence of the
// bench's naming the call, never with Wine's debugger output. `check` runs no
// module code: it judges the same modules by their records alone.
#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench_process.h"

namespace verdict_test {
namespace {

using gauge_test::BenchRun;
using gauge_test::run_gaugebench;

constexpr const char* timeout = "2";

struct Hostile {
    const char* fault;   // the fixture's suffix: HostileLoopUpdate.gau
    std::string report;   // what the sentence says, as a regular expression
    bool reached_by_show; // show draws one frame and clicks nothing
    const char* check_finding = nullptr; // what `check` sees in the records alone; null: it passes
};

const std::string gauge = R"(of gauge "Hostile")";
const std::string hang = "module did not return within 2 s at .* in ";

const Hostile hostiles[] = {
    {"LoopUpdate", hang + "the update routine " + gauge, true},
    {"LoopDraw", hang + "the draw routine " + gauge, true},
    {"LoopString", hang + R"(the callback of element \d+ \(string.*)" + gauge, true},
    {"LoopMouse", hang + "the mouse function of mouse (area|record) 1 .*" + gauge, false},
    {"LoopCallback", hang + "the gauge callback " + gauge, true},
    {"LoopInit", hang + R"(the module init entry of HostileLoopInit\.gau)", true},
    {"Int3", R"(module crashed \(breakpoint\) at .* in the update routine )" + gauge +
                 R"( \(code at HostileInt3\.gau\+0x[0-9A-F]+, .*hostile_update.*\))", true},
    {"BadJump", R"(module crashed \(access violation\) at .* in the update routine )" + gauge +
                    R"( \(code at 0x00000010, called from HostileBadJump\.gau\+0x[0-9A-F]+, .*hostile_update.*\))", true},
    {"Recursion", R"(module crashed \(stack overflow\) at .* in the update routine )" + gauge +
                      R"( \(code at HostileRecursion\.gau\+0x[0-9A-F]+, .*recurse.*\))", true},
    {"Divide", R"(module crashed \(integer division by zero\) at .* in the update routine )" + gauge +
                   R"( \(code at HostileDivide\.gau\+0x[0-9A-F]+, .*hostile_update.*\))", true},
    // Data holds no function: the offset alone.
    // Built with the C runtime's start-up: a global object's constructor
    // runs, and never returns, while Windows loads the module.
    {"LoopOnLoad", hang + R"(the load-time code of HostileLoopOnLoad\.gau \(its DllMain, or a constructor)", true},
    {"InitInData", R"(module crashed \(access violation\) at .* in the module init entry of HostileInitInData\.gau )"
                   R"(\(code at HostileInitInData\.gau\+0x[0-9A-F]+\)$)", true,
     "error [pointers.inside-module] Linkage > module_init: points to"},
};

enum class Command { check, show, run, perf, stress };
const Command commands[] = {Command::check, Command::show, Command::run, Command::perf, Command::stress};

const char* command_name(Command command) {
    switch (command) {
    case Command::check: return "check";
    case Command::show: return "show";
    case Command::run: return "run";
    case Command::perf: return "perf";
    case Command::stress: return "stress";
    }
    return "";
}

// Test names and messages show a row by its fault and a command by its name.
void PrintTo(const Hostile& hostile, std::ostream* out) { *out << "Hostile" << hostile.fault; }
void PrintTo(Command command, std::ostream* out) { *out << command_name(command); }

std::string module_path(const Hostile& hostile) {
    return std::string(HOSTILE_DIR) + "/Hostile" + hostile.fault + ".gau";
}

// One frame, a click on the gauge, one more frame.
std::string scenario() {
    const std::string path = std::string(VERDICT_WORK_DIR) + "/hostile.scn";
    std::ofstream(path, std::ios::binary) << "frames 1\nclick 8 8\nframes 1\n";
    return path;
}

std::vector<std::string> words(Command command, const Hostile& hostile) {
    const std::string module = module_path(hostile);
    const std::string out = std::string(VERDICT_WORK_DIR) + "/" + hostile.fault + "." + command_name(command);
    switch (command) {
    case Command::check: return {"check", module};
    case Command::show: return {"show", module, "-o", out + ".png", "--timeout", timeout};
    case Command::run: return {"run", module, scenario(), "--out", out, "--timeout", timeout};
    case Command::perf: return {"perf", module, "--runs", "1", "--timeout", timeout};
    case Command::stress: return {"stress", module, "--frames", "3000", "--seed", "1", "--timeout", timeout};
    }
    return {};
}

// The lines of `text` that start with "module ": the bench's crash sentences.
std::vector<std::string> module_sentences(const std::string& text) {
    std::vector<std::string> found;
    const std::regex line(R"((^|\n)(module [^\r\n]*))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it) {
        found.push_back((*it)[2]);
    }
    return found;
}

// Wine's own words about an exception never reach the user.
void expect_no_wine_words(const BenchRun& run) {
    for (const char* foreign : {"Unhandled exception", "Unhandled page fault", "Backtrace:", "wine: "}) {
        EXPECT_EQ(run.out.find(foreign), std::string::npos) << foreign << ":\n" << run.out;
        EXPECT_EQ(run.err.find(foreign), std::string::npos) << foreign << ":\n" << run.err;
    }
}

class HangOrCrash : public testing::TestWithParam<std::tuple<Hostile, Command>> {};

TEST_P(HangOrCrash, EndsInOneSentenceNamingTheCall) {
    const auto& [hostile, command] = GetParam();
    const auto started = std::chrono::steady_clock::now();
    const BenchRun run = run_gaugebench(words(command, hostile), VERDICT_WORK_DIR, 60);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_TRUE(run.finished) << "still running after 60 s:\n" << run.out << run.err;
    std::cout << command_name(command) << " Hostile" << hostile.fault << ".gau: exit " << run.exit_code << " after "
              << seconds << " s\n";
    expect_no_wine_words(run);
    const std::vector<std::string> sentences = module_sentences(run.out);
    if (command == Command::check) {
        EXPECT_EQ(run.exit_code, hostile.check_finding != nullptr ? 1u : 0u) << run.out << run.err;
        if (hostile.check_finding != nullptr) {
            EXPECT_NE(run.out.find(hostile.check_finding), std::string::npos) << run.out;
        }
        EXPECT_TRUE(sentences.empty()) << run.out;
        return;
    }
    if (!hostile.reached_by_show && command == Command::show) {
        EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 1) << run.out << run.err;
        EXPECT_TRUE(sentences.empty()) << run.out;
        return;
    }
    EXPECT_EQ(run.exit_code, 3u) << run.out << run.err;
    ASSERT_EQ(sentences.size(), 1u) << run.out << run.err;
    EXPECT_TRUE(std::regex_search(sentences.front(), std::regex(hostile.report))) << sentences.front();
    // A hang is reported within the limit and a second, once the module runs;
    // Wine's start and the work before the hang come on top.
    EXPECT_LT(seconds, 20.0);
}

std::string row_name(const testing::TestParamInfo<HangOrCrash::ParamType>& info) {
    return std::string(std::get<0>(info.param).fault) + "_" + command_name(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, HangOrCrash,
                         testing::Combine(testing::ValuesIn(hostiles), testing::ValuesIn(commands)), row_name);

// A module whose load-time code crashes is one Windows cannot load: every
// command that loads it refuses it in one sentence saying what ran.
TEST(HostileLoad, ACrashWhileLoadingIsNamedAsTheModulesLoadTimeCode) {
    const Hostile crash_on_load{"CrashOnLoad", "", true};
    for (Command command : {Command::show, Command::run, Command::perf, Command::stress}) {
        const BenchRun run = run_gaugebench(words(command, crash_on_load), VERDICT_WORK_DIR, 60);
        ASSERT_TRUE(run.finished) << command_name(command);
        EXPECT_EQ(run.exit_code, 2u) << command_name(command) << ":\n" << run.out << run.err;
        expect_no_wine_words(run);
        EXPECT_NE(run.err.find("HostileCrashOnLoad.gau: its load-time code (its DllMain, or a constructor of a global "
                               "object that the C runtime runs before it) crashed or refused while Windows loaded it"),
                  std::string::npos)
            << command_name(command) << ":\n" << run.err;
    }
}

// On a panel the sentence names the gauge of whichever module hangs, while
// a well-behaved module shares the panel.
TEST(HostilePanel, TheHungGaugeIsNamedBesideAWellBehavedOne) {
    const std::string panel = std::string(VERDICT_WORK_DIR) + "/hostile.panel";
    std::ofstream(panel, std::ios::binary) << "panel 100 40\nbackground #000000\n"
                                           << "gauge " << DRAVON_MODULE_PATH << " Dravon at 0 0\n"
                                           << "gauge " << HOSTILE_DIR << "/HostileLoopDraw.gau Hostile at 50 0\n";
    const std::vector<std::vector<std::string>> command_lines = {
        {"show", panel, "-o", std::string(VERDICT_WORK_DIR) + "/panel.png", "--timeout", timeout},
        {"run", panel, scenario(), "--out", std::string(VERDICT_WORK_DIR) + "/panel.out", "--timeout", timeout},
        {"stress", panel, "--frames", "100", "--seed", "1", "--timeout", timeout},
    };
    for (const std::vector<std::string>& words : command_lines) {
        const BenchRun run = run_gaugebench(words, VERDICT_WORK_DIR, 60);
        ASSERT_TRUE(run.finished) << words[0];
        EXPECT_EQ(run.exit_code, 3u) << words[0] << ":\n" << run.out << run.err;
        const std::vector<std::string> sentences = module_sentences(run.out);
        ASSERT_EQ(sentences.size(), 1u) << words[0] << ":\n" << run.out;
        EXPECT_TRUE(std::regex_search(sentences.front(), std::regex(hang + "the draw routine " + gauge)))
            << words[0] << ": " << sentences.front();
    }
}

// `check` of a panel loads its modules to check the placements, but calls
// none of their code: a module whose init entry never returns passes.
TEST(HostilePanel, CheckRunsNoModuleEntry) {
    const std::string panel = std::string(VERDICT_WORK_DIR) + "/hostile_init.panel";
    std::ofstream(panel, std::ios::binary) << "panel 100 40\nbackground #000000\n"
                                           << "gauge " << HOSTILE_DIR << "/HostileLoopInit.gau Hostile at 50 0\n";
    const BenchRun run = run_gaugebench({"check", panel}, VERDICT_WORK_DIR, 60);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
    EXPECT_NE(run.out.find("1 module and 1 placement pass"), std::string::npos) << run.out;
}

} // namespace
} // namespace verdict_test
