// The export rule of a gauge module, on every module this tree builds (the
// host's fixture modules and each build of the four gauges), read from the
// file as the host meets it: a 32-bit DLL exporting exactly the two data
// records `ImportTable` and `Linkage`, in sections the host may write, and no
// function.
#include <algorithm>
#include <string>
#include <vector>

#include "bench/records/pe_image.h"
#include "module_builds.h"

namespace {

struct BuiltModule {
    std::string name;
    std::string path;
};

void PrintTo(const BuiltModule& module, std::ostream* out) { *out << module.name << " " << module.path; }

std::vector<BuiltModule> built_modules() {
    std::vector<BuiltModule> modules = {
        {"Fixture610", std::string(GAUGE_TEST_MODULE_DIR) + "/Fixture610.gau"},
        {"Fixture700", std::string(GAUGE_TEST_MODULE_DIR) + "/Fixture700.gau"},
    };
    for (const char* gauge : {"Dravon", "Brenlow", "Quellan", "Vostrel"})
        for (const gauge_test::ModuleBuild& build : gauge_test::builds_of(gauge))
            modules.push_back({gauge_test::label(build), build.path});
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
    EXPECT_EQ(names, (std::vector<std::string>{"ImportTable", "Linkage"}));
}

} // namespace
