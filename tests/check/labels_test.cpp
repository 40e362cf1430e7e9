// One label for a mouse record in every command: a module with an unbalanced
// mouse table is checked, shown and stressed, and the record at fault reads
// the same in check's text and JSON, in show's and in stress's sentences.
// (The same for an element, with run too, is tests/stress/labels_test.cpp.)
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <utility>

#include "bench/records/labels.h"
#include "bench_process.h"
#include "framework/elements.h"
#include "framework/mouse.h"

namespace {

using gauge_test::BenchRun;
using gauge_test::run_gaugebench;

std::string work_dir() {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "gauge_check_labels";
    std::filesystem::create_directories(dir);
    return dir.string();
}

TEST(Labels, TheMouseRecordAtFaultReadsTheSameInCheckShowAndStress) {
    const std::string module = std::string(CHECK_FIXTURE_DIR) + "/unbalanced_mouse.gau";
    const BenchRun check = run_gaugebench({"check", module}, work_dir());
    const BenchRun json = run_gaugebench({"check", "--json", module}, work_dir());
    const BenchRun show = run_gaugebench({"show", module, "-o", work_dir() + "/unbalanced_mouse.png"}, work_dir());
    const BenchRun stress = run_gaugebench({"stress", module, "--frames", "10", "--seed", "1"}, work_dir());
    const std::regex label(R"(mouse record \d+ \([^()]*\))");
    for (const auto& [command, run] : {std::pair{"check", &check}, std::pair{"check --json", &json},
                                       std::pair{"show", &show}, std::pair{"stress", &stress}}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(run->finished);
        EXPECT_NE(run->exit_code, 0u);
        // The first label is the record at fault; check goes on to name the
        // parent the table leaves open.
        std::smatch first;
        const std::string text = run->out + run->err;
        ASSERT_TRUE(std::regex_search(text, first, label)) << text;
        EXPECT_EQ(first.str(), "mouse record 5 (end of list)") << text;
    }
}

// One numbering rule: a label's number is the record's index from 0, as its
// subscript in its table or list.
TEST(Labels, EveryLabelNumbersItsRecordByItsIndexFrom0) {
    namespace records = bench::records;
    const std::pair<std::string, std::string> cases[] = {
        {records::unnamed_gauge_label(0), "gauge 0"},
        {records::element_label(0, ELEMENT_TYPE_STATIC_IMAGE, 100), "element 0 (static image, resource 100)"},
        {records::mouse_record_label(0, MOUSE_RECT_PARENT), "mouse record 0 (parent)"},
        {records::entry_label(0), "entry 0"},
        {records::failure_record_label(0), "record 0"},
    };
    for (const auto& [label, expected] : cases) EXPECT_EQ(label, expected);
}

} // namespace
