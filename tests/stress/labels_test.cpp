// One numbering everywhere: the same broken element of one module reads the
// same in check's text and JSON, in show's and stress's errors and in run's
// result.json.
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "bench_process.h"

namespace stress_test {
namespace {

using gauge_test::BenchRun;
using gauge_test::read_file;
using gauge_test::run_gaugebench;

namespace fs = std::filesystem;

#ifdef CHECK_FIXTURE_DIR
// Every label of the element whose bitmap 999 is missing, as `text` writes it.
std::set<std::string> labels_in(const std::string& text) {
    static const std::regex label(R"(element \d+ \(icon, resource 999\))");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), label); it != std::sregex_iterator(); ++it) {
        found.insert(it->str());
    }
    return found;
}

TEST(Labels, TheSameElementReadsTheSameInEveryCommand) {
    const std::string module = std::string(CHECK_FIXTURE_DIR) + "/missing_bitmap.gau";
    const fs::path folder = fs::path(STRESS_WORK_DIR) / "labels";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path scenario = folder / "one.scn";
    std::ofstream(scenario, std::ios::binary) << "frames 1\n";

    struct Output {
        const char* from;
        std::string text;
    };
    const BenchRun check = run_gaugebench({"check", module}, STRESS_WORK_DIR);
    const BenchRun json = run_gaugebench({"check", "--json", module}, STRESS_WORK_DIR);
    const BenchRun show = run_gaugebench({"show", module, "-o", (folder / "x.png").string()}, STRESS_WORK_DIR);
    const BenchRun stress = run_gaugebench({"stress", module, "--frames", "1", "--seed", "1"}, STRESS_WORK_DIR);
    const BenchRun run =
        run_gaugebench({"run", module, scenario.string(), "--out", (folder / "out").string()}, STRESS_WORK_DIR);
    const Output outputs[] = {{"check", check.out},
                              {"check --json", json.out},
                              {"show", show.err},
                              {"stress", stress.err},
                              {"run", run.out},
                              {"run's result.json", read_file(folder / "out" / "result.json")}};
    for (const Output& output : outputs) {
        EXPECT_EQ(labels_in(output.text), std::set<std::string>{"element 1 (icon, resource 999)"})
            << output.from << ":\n" << output.text;
    }
}
#endif

} // namespace
} // namespace stress_test
