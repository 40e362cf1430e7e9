// gaugebench: the substitute host as a tool for gauge authors. Loads a real
// .gau, shows it, runs scenarios against it and checks its records.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "bench/check/check.h"
#include "bench/cli/commands.h"
#include "bench/perf/perf.h"
#include "bench/stress/stress.h"

namespace {

int run(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << gaugebench::usage();
        return gaugebench::exit_unusable;
    }
    std::string command = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "check") return run_check(argc - 1, argv + 1);
    if (command == "stress") return run_stress(argc - 1, argv + 1);
    if (command == "perf") return run_perf(argc - 1, argv + 1);
    if (command == "show") return gaugebench::show_command(args);
    if (command == "run") return gaugebench::run_command(args);
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << gaugebench::usage();
        return gaugebench::exit_passed;
    }
    std::cerr << "gaugebench: unknown command '" << command << "'\n" << gaugebench::usage();
    return gaugebench::exit_unusable;
}

} // namespace

// A fault of the gauge that the host met outside a scenario run (show,
// --list-elements) ends the command with its one-sentence explanation.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "gaugebench: " << error.what() << "\n";
        return gaugebench::exit_unusable;
    }
}
