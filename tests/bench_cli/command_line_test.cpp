// The command line every subcommand shares: how words become options and
// arguments, and, through gaugebench.exe, that every subcommand answers
// --help and refuses a bad command line with its own usage.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "bench/tool/command.h"
#include "bench/tool/error.h"
#include "bench_process.h"

namespace {

using bench::tool::Arguments;
using bench::tool::CommandForm;
using bench::tool::CommandLine;
using gauge_test::BenchRun;
using gauge_test::read_file;

const CommandForm form = {
    .name = "demo",
    .synopses = {"MODULE.gau [--out DIR] [--set ID=VALUE]... [--quiet]"},
    .summary = "A command for the tests.",
    .options = {{"--out", "DIR", "where"}, {"--set", "ID=VALUE", "a value"}, {"--quiet", nullptr, "say less"}},
    .min_arguments = 1,
    .max_arguments = 1,
    .arguments_rule = "demo takes one module file",
    .exit_status = "0 always.",
};

TEST(CommandLine, SplitsOptionsFromArguments) {
    const CommandLine line =
        bench::tool::parse_command_line({"--set", "1=2", "a.gau", "--out=o", "--set", "-3=4", "--quiet"}, form);
    EXPECT_EQ(line.positional, Arguments{"a.gau"});
    EXPECT_EQ(line.values("--set"), (std::vector<std::string>{"1=2", "-3=4"}));
    EXPECT_EQ(line.value("--out"), "o");
    EXPECT_TRUE(line.has("--quiet"));
    EXPECT_FALSE(bench::tool::parse_command_line({"a.gau"}, form).has("--quiet"));
}

TEST(CommandLine, RefusesWhatTheFormDoesNotTake) {
    struct Case {
        Arguments args;
        const char* sentence;
    } cases[] = {
        {{}, "demo takes one module file."},
        {{"a.gau", "b.gau"}, "demo takes one module file; 'b.gau' is one too many."},
        {{"a.gau", "--loud"}, "Unknown option '--loud'."},
        {{"a.gau", "--out"}, "--out needs a value (DIR)."},
        // The option that follows is not taken for the value it lacks.
        {{"a.gau", "--set", "--out", "o"}, "--set needs a value (ID=VALUE), not the option --out."},
        {{"a.gau", "--quiet=yes"}, "--quiet takes no value."},
    };
    for (const Case& c : cases) {
        try {
            bench::tool::parse_command_line(c.args, form);
            ADD_FAILURE() << "taken: " << c.sentence;
        } catch (const bench::tool::UsageError& error) {
            EXPECT_EQ(std::string(error.what()), c.sentence);
        }
    }
}

TEST(CommandLine, UsageListsSynopsisOptionsAndExitStatus) {
    EXPECT_EQ(bench::tool::usage(form), "usage: gaugebench demo MODULE.gau [--out DIR] [--set ID=VALUE]... [--quiet]\n"
                                        "A command for the tests.\n"
                                        "options:\n"
                                        "  --out DIR       where\n"
                                        "  --set ID=VALUE  a value\n"
                                        "  --quiet         say less\n"
                                        "  --help          print this text\n"
                                        "exit status: 0 always.\n");
}

std::string without_carriage_returns(std::string text) {
    std::erase(text, '\r');
    return text;
}

// gaugebench.exe's output, with the line ends of Windows text streams made \n.
BenchRun gaugebench(const Arguments& args) {
    BenchRun run = gauge_test::run_gaugebench(args, BENCH_CLI_WORK_DIR);
    EXPECT_TRUE(run.finished);
    run.out = without_carriage_returns(run.out);
    run.err = without_carriage_returns(run.err);
    return run;
}

class Subcommand : public testing::TestWithParam<const char*> {};

// --help prints the usage and exits 0; a usage error prints the sentence and
// then the very same usage, and exits 2.
TEST_P(Subcommand, AnswersHelpAndPrintsItsUsageOnAUsageError) {
    const std::string name = GetParam();
    const BenchRun help = gaugebench({name, "--help"});
    EXPECT_EQ(help.exit_code, 0u) << help.err;
    EXPECT_EQ(help.out.rfind("usage: gaugebench " + name + " ", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("exit status: "), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");

    const BenchRun wrong = gaugebench({name, "some.gau", "--no-such-option"});
    EXPECT_EQ(wrong.exit_code, 2u);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(wrong.err, "gaugebench " + name + ": Unknown option '--no-such-option'.\n" + help.out);
}

INSTANTIATE_TEST_SUITE_P(Gaugebench, Subcommand, testing::Values("check", "show", "run", "stress", "perf"));

TEST(Gaugebench, ListsEveryCommandOnceInItsUsage) {
    const BenchRun help = gaugebench({"--help"});
    EXPECT_EQ(help.exit_code, 0u);
    for (const char* synopsis : {"gaugebench check [--json] [--only NAME] MODULE.gau\n", "gaugebench show MODULE.gau",
                                 "gaugebench run MODULE.gau SCENARIO", "gaugebench stress MODULE.gau",
                                 "gaugebench perf "}) {
        EXPECT_NE(help.out.find(synopsis), std::string::npos) << synopsis << "\n" << help.out;
    }
    const BenchRun none = gaugebench({});
    EXPECT_EQ(none.exit_code, 2u);
    EXPECT_EQ(none.err, help.out);
    const BenchRun unknown = gaugebench({"draw"});
    EXPECT_EQ(unknown.exit_code, 2u);
    EXPECT_EQ(unknown.err, "gaugebench: unknown command 'draw'\n" + help.out);
}

// The kit's version, as the project that built it numbers it.
TEST(Gaugebench, PrintsItsVersion) {
    const BenchRun version = gaugebench({"--version"});
    EXPECT_EQ(version.exit_code, 0u);
    EXPECT_EQ(version.out, "gaugebench " GAUGEBENCH_VERSION "\n");
    EXPECT_NE(gaugebench({"--help"}).out.find("gaugebench --version"), std::string::npos);
}

TEST(Gaugebench, ShowSaysWhichValueIsMissing) {
    const BenchRun run = gaugebench({"show", "Dravon.gau", "--set", "-o", "x.png"});
    EXPECT_EQ(run.exit_code, 2u);
    EXPECT_EQ(run.err.rfind("gaugebench show: --set needs a value (ID=VALUE), not the option -o.\nusage: ", 0), 0u)
        << run.err;
}

#ifdef DRAVON_MODULE_PATH

// A path in any input or output position that names a Windows device, in
// any case, with or without an extension, in any folder; a folder where a
// file is meant and a file where a folder is meant. Each is refused in one
// sentence naming the path as typed, before anything runs: nothing printed
// on the output, nothing written. Runs in a folder of its own, so that the
// relative names are its.
struct RefusedPath {
    const char* name;
    Arguments args; // "DRAVON" stands for the module
    const char* sentence;
};

const RefusedPath refused_paths[] = {
    // Inputs
    {"run_scenario_nul", {"run", "DRAVON", "nul.scn"}, "nul.scn names the Windows device NUL, which Windows and Wine open instead of a "
                                   "file; give the scenario file another name."},
    {"run_scenario_aux_upper_case", {"run", "DRAVON", "AUX.txt"}, "AUX.txt names the Windows device AUX"},
    {"run_scenario_com1_in_a_folder", {"run", "DRAVON", "sub/Com1.scn"}, "sub/Com1.scn names the Windows device COM1"},
    {"run_scenario_lpt9_bare", {"run", "DRAVON", "lpt9"}, "lpt9 names the Windows device LPT9"},
    {"run_module_con", {"run", "con.gau", "ok.scn"}, "con.gau names the Windows device CON, which Windows and Wine open instead of a "
                                   "file; give the gauge module another name."},
    {"list_elements_panel_prn", {"run", "prn.panel", "--list-elements"}, "prn.panel names the Windows device PRN"},
    {"panel_module_nul", {"run", "devices.panel", "ok.scn"}, "devices.panel:2: nul.gau names the Windows device NUL"},
    {"scenario_snapshot_nul", {"run", "DRAVON", "snapshot_nul.scn"}, "snapshot_nul.scn:2: expected `snapshot NAME`: NAME 'nul' names the Windows device NUL"},
    {"check_module_prn", {"check", "prn.gau"}, "prn.gau names the Windows device PRN"},
    {"check_panel_aux", {"check", "aux.panel"}, "aux.panel names the Windows device AUX"},
    {"stress_module_com9", {"stress", "com9.gau", "--frames", "1"}, "com9.gau names the Windows device COM9"},
    {"stress_rules_nul", {"stress", "DRAVON", "--frames", "1", "--rules", "nul.rules"}, "nul.rules names the Windows device NUL"},
    {"perf_module_nul", {"perf", "nul.gau"}, "nul.gau names the Windows device NUL"},
    {"show_panel_aux", {"show", "aux.panel", "-o", "x.png"}, "aux.panel names the Windows device AUX"},
    {"serve_module_nul", {"serve", "Nul.gau"}, "Nul.gau names the Windows device NUL"},
    {"run_scenario_console_input", {"run", "DRAVON", "CONIN$"}, "CONIN$ names the Windows device CONIN$"},
    // Outputs
    {"show_picture_nul", {"show", "DRAVON", "-o", "nul.png"}, "nul.png names the Windows device NUL, which Windows and Wine open instead "
                                          "of a file; give the picture another name."},
    {"show_picture_con_in_a_folder", {"show", "DRAVON", "-o", "pictures/CON.x3.png"}, "pictures/CON.x3.png names the Windows device CON"},
    {"show_picture_console_output", {"show", "DRAVON", "-o", "conout$.png"}, "conout$.png names the Windows device CONOUT$"},
    {"run_out_nul", {"run", "DRAVON", "ok.scn", "--out", "nul"}, "nul names the Windows device NUL"},
    {"run_out_aux_with_extension", {"run", "DRAVON", "ok.scn", "--out", "aux.out"}, "aux.out names the Windows device AUX, which Windows and Wine "
                                                      "open instead of a file; give the output folder another name."},
    {"run_references_com2", {"run", "DRAVON", "ok.scn", "--references", "com2"}, "com2 names the Windows device COM2"},
    {"run_sounds_lpt1", {"run", "DRAVON", "ok.scn", "--sounds", "LPT1"}, "LPT1 names the Windows device LPT1"},
    {"serve_scenarios_nul", {"serve", "DRAVON", "--scenarios", "nul"}, "nul names the Windows device NUL"},
    // Names that only look like a device's
    {"com0_is_no_device", {"run", "DRAVON", "com0.scn"}, "com0.scn was not found."},
    {"nullify_is_no_device", {"run", "DRAVON", "nullify.scn"}, "nullify.scn was not found."},
    {"missing_module_as_typed", {"run", "missing.gau", "ok.scn"}, "missing.gau was not found."},
    // Folders and files
    {"run_scenario_folder", {"run", "DRAVON", "sub"}, "sub is a folder, not a scenario file."},
    {"run_module_folder", {"run", "sub", "ok.scn"}, "sub is a folder, not a gauge module."},
    {"check_module_folder", {"check", "sub"}, "sub is a folder, not a gauge module."},
    {"show_picture_folder", {"show", "DRAVON", "-o", "sub"}, "sub is a folder, not a picture; give a file name."},
    {"show_picture_without_its_folder", {"show", "DRAVON", "-o", "none/x.png"}, "the picture none/x.png cannot be written: there is no folder none."},
    {"run_out_a_file", {"run", "DRAVON", "ok.scn", "--out", "afile"}, "afile is a file, where the output folder was meant; give a folder."},
    {"run_out_unmakeable", {"run", "DRAVON", "ok.scn", "--out", "/proc/nope"},
     "cannot create the output folder /proc/nope (the run writes into /proc/nope.partial first); give a folder that "
     "can be written with --out DIR."},
};

class PathRule : public testing::TestWithParam<RefusedPath> {};

TEST_P(PathRule, IsRefusedInOneSentenceBeforeAnythingRuns) {
    const std::filesystem::path folder = std::filesystem::path(BENCH_CLI_WORK_DIR) / ("path_rule_" + std::string(GetParam().name));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "sub");
    const auto write = [&](const char* name, const char* text) {
        std::ofstream(folder / name, std::ios::binary) << text;
    };
    write("ok.scn", "frames 1\nexpect var 123 0\n");
    write("snapshot_nul.scn", "frames 1\nsnapshot nul\n");
    write("devices.panel", "panel 29 26\ngauge nul.gau Dravon at 0 0\n");
    write("afile", "the user's own file\n");
    Arguments args = GetParam().args;
    std::replace(args.begin(), args.end(), std::string("DRAVON"), std::string(DRAVON_MODULE_PATH));

    BenchRun run = gauge_test::run_gaugebench(args, BENCH_CLI_WORK_DIR, 30, folder.string());
    ASSERT_TRUE(run.finished) << "gaugebench " << args[0] << " hung";
    run.err = without_carriage_returns(run.err);
    EXPECT_EQ(run.exit_code, 2u) << run.out << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(GetParam().sentence), std::string::npos) << run.err;
    // The last line is the command's own sentence; a bad line of a file comes before it.
    const size_t last_line = run.err.rfind('\n', run.err.size() - 2);
    EXPECT_EQ(run.err.find("gaugebench " + args[0] + ": ", last_line == std::string::npos ? 0 : last_line + 1),
              last_line == std::string::npos ? 0 : last_line + 1)
        << run.err;
    EXPECT_EQ(run.err.find("Z:\\"), std::string::npos) << "a path as the user did not type it: " << run.err;
    size_t entries = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) entries += !entry.is_directory();
    EXPECT_EQ(entries, 4u) << "a refused command wrote a file";
    EXPECT_EQ(read_file(folder / "afile"), "the user's own file\n");
}

INSTANTIATE_TEST_SUITE_P(Gaugebench, PathRule, testing::ValuesIn(refused_paths),
                         [](const testing::TestParamInfo<RefusedPath>& info) { return std::string(info.param.name); });

#endif // DRAVON_MODULE_PATH

} // namespace
