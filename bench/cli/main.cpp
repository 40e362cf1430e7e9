// gaugebench: the substitute host as a tool for gauge authors. Loads a real
// .gau, checks its records, shows it, runs scenarios against it, stresses it
// and measures its cost.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "bench/check/check.h"
#include "bench/panels/panel_check.h"
#include "bench/panels/panel_stress.h"
#include "bench/scenario/commands.h"
#include "bench/perf/perf.h"
#include "bench/server/serve_command.h"
#include "bench/stress/stress.h"
#include "bench/tool/command.h"
#include "bench/tool/exit_codes.h"

namespace {

using bench::tool::Subcommand;

const std::vector<Subcommand>& subcommands() {
    static const std::vector<Subcommand> commands = {
        {&bench::check::check_form, bench::panels::check_command},
        {&gaugebench::show_form, gaugebench::show_command},
        {&gaugebench::run_form, gaugebench::run_command},
        {&bench::stress::stress_form, bench::panels::stress_command},
        {&bench::perf::perf_form, bench::perf::run_perf},
        {&live::serve_form, live::serve_command},
    };
    return commands;
}

// Under the launcher's debugging session, Wine's debugger starts the bench on
// a console of its own, which no terminal shows: the launcher passes
// `--debug-output FOLDER` last, and shows the files out and err there as they grow.
std::vector<char*> without_debug_output(int argc, char** argv) {
    std::vector<char*> words(argv, argv + argc);
    if (words.size() >= 3 && std::string(words[words.size() - 2]) == "--debug-output") {
        const std::string folder = words.back();
        words.resize(words.size() - 2);
        if (std::freopen((folder + "\\out").c_str(), "w", stdout) == nullptr ||
            std::freopen((folder + "\\err").c_str(), "w", stderr) == nullptr) {
            std::exit(bench::tool::exit_unusable);
        }
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        std::setvbuf(stderr, nullptr, _IONBF, 0);
    }
    return words;
}

} // namespace

int main(int raw_argc, char** raw_argv) {
    using namespace bench::tool;
    std::vector<char*> words = without_debug_output(raw_argc, raw_argv);
    const int argc = static_cast<int>(words.size());
    char** argv = words.data();
    const std::string command = argc >= 2 ? argv[1] : "";
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << overview(subcommands());
        return exit_passed;
    }
    if (command == "--version") {
        std::cout << "gaugebench " << GAUGEBENCH_VERSION << "\n";
        return exit_passed;
    }
    for (const Subcommand& subcommand : subcommands()) {
        if (command == subcommand.form->name) {
            const int status = subcommand.run(Arguments(argv + 2, argv + argc), std::cout, std::cerr);
            std::cout.flush();
            return status;
        }
    }
    if (!command.empty()) std::cerr << "gaugebench: unknown command '" << command << "'\n";
    std::cerr << overview(subcommands());
    return exit_unusable;
}
