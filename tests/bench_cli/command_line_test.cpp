// The command line every subcommand shares: how words become options and
// arguments, and, through gaugebench.exe, that every subcommand answers
// --help and refuses a bad command line with its own usage.
#include <gtest/gtest.h>

#include "bench/tool/command.h"
#include "bench/tool/error.h"
#include "bench_process.h"

namespace {

using bench::tool::Arguments;
using bench::tool::CommandForm;
using bench::tool::CommandLine;
using gauge_test::BenchRun;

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

TEST(Gaugebench, ShowSaysWhichValueIsMissing) {
    const BenchRun run = gaugebench({"show", "Dravon.gau", "--set", "-o", "x.png"});
    EXPECT_EQ(run.exit_code, 2u);
    EXPECT_EQ(run.err.rfind("gaugebench show: --set needs a value (ID=VALUE), not the option -o.\nusage: ", 0), 0u)
        << run.err;
}

} // namespace
