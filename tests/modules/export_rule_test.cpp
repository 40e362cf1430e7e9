// The export rule of a gauge module, on every module this tree builds (the
// host's fixture modules and each build of the four gauges), read from the
// file as the host meets it: a 32-bit DLL exporting exactly the two data
// records `ImportTable` and `Linkage`, in sections the host may write, and no
// function; a checked build adds its coverage table `GaugeCoverage`, and a
// release build carries nothing of the coverage support (its link map names
// neither the support's object nor any instrumentation call).
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/records/pe_image.h"
#include "framework/coverage.h"
#include "module_builds.h"

namespace {

struct BuiltModule {
    std::string name;
    std::string path;
    bool checked = false;
};

void PrintTo(const BuiltModule& module, std::ostream* out) { *out << module.name << " " << module.path; }

std::vector<BuiltModule> built_modules() {
    std::vector<BuiltModule> modules = {
        {"Fixture610", std::string(GAUGE_TEST_MODULE_DIR) + "/Fixture610.gau"},
        {"Fixture700", std::string(GAUGE_TEST_MODULE_DIR) + "/Fixture700.gau"},
    };
    for (const char* gauge : {"Dravon", "Brenlow", "Quellan", "Vostrel"})
        for (const gauge_test::ModuleBuild& build : gauge_test::builds_of(gauge))
            modules.push_back({gauge_test::label(build), build.path, build.build == "checked"});
    return modules;
}

class ExportRule : public ::testing::TestWithParam<BuiltModule> {};

INSTANTIATE_TEST_SUITE_P(Modules, ExportRule, ::testing::ValuesIn(built_modules()),
                         [](const auto& info) { return info.param.name; });

TEST_P(ExportRule, ExactlyImportTableAndLinkageBothWritableDataAndNoFunction) {
    std::string error;
    auto image = bench::pe::read_file(GetParam().path, error);
    ASSERT_TRUE(image) << error;
    EXPECT_TRUE(image->is_dll());
    EXPECT_TRUE(image->is_i386());
    std::vector<std::string> names;
    for (const bench::pe::Export& e : image->exports) {
        names.push_back(e.name);
        const bench::pe::Section* section = image->section_of(e.rva);
        ASSERT_NE(section, nullptr) << e.name << " lies in no section";
        EXPECT_FALSE(e.forwarded) << e.name;
        EXPECT_FALSE(section->executable()) << e.name << " lies in code section " << section->name;
        EXPECT_TRUE(section->writable()) << e.name << " lies in read-only section " << section->name;
    }
    std::sort(names.begin(), names.end());
    if (GetParam().checked) {
        EXPECT_EQ(names, (std::vector<std::string>{GAUGE_COVERAGE_EXPORT_NAME, "ImportTable", "Linkage"}));
    } else {
        EXPECT_EQ(names, (std::vector<std::string>{"ImportTable", "Linkage"}));
    }
}

// The coverage support is the checked build's alone: the release link map
// names neither its object nor the functions the instrumentation calls, and
// the checked map names both.
TEST_P(ExportRule, OnlyTheCheckedBuildCarriesTheCoverageSupport) {
    std::string map_path = GetParam().path;
    map_path.replace(map_path.size() - 4, 4, ".map");
    std::ifstream in(map_path);
    ASSERT_TRUE(in) << map_path;
    std::stringstream text;
    text << in.rdbuf();
    const std::string map = text.str();
    const bool support = map.find("coverage.cpp.obj") != std::string::npos;
    const bool calls = map.find("__sanitizer_cov_trace_pc") != std::string::npos;
    const bool checked_gauge = GetParam().checked;
    EXPECT_EQ(support, checked_gauge) << map_path;
    EXPECT_EQ(calls, checked_gauge) << map_path;
}

} // namespace
