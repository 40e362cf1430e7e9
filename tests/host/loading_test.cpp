// Loading: a good module's records, and one clear sentence for every file
// that is no gauge module.
#include "host_test_support.h"

namespace host_test {
namespace {

TEST(Loading, FixtureModulesLoadWithTheirGauges) {
    for (const auto& [file, gauge, version] : {std::tuple{"Fixture610.gau", fixture::gauge_610, 610u},
                                                std::tuple{"Fixture700.gau", fixture::gauge_700, 700u}}) {
        SCOPED_TRACE(file);
        auto module = load_test_module(file);
        ASSERT_TRUE(module);
        ASSERT_EQ(module->gauges().size(), 1u);
        GAUGEHDR* header = module->gauge(gauge);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->gauge_header_version, version);
        EXPECT_EQ(module->gauge(), header);
        EXPECT_EQ(module->gauge("NoSuchGauge"), nullptr);
        const GAUGESLINKAGE& linkage = *module->linkage();
        EXPECT_EQ(linkage.module_id, 0x13u);
        EXPECT_EQ(linkage.module_flags, 0u);
        EXPECT_EQ(linkage.module_status, 0u);
        EXPECT_EQ(linkage.module_version, 0u);
        EXPECT_EQ(linkage.gauge_headers[0], header);
        EXPECT_EQ(linkage.gauge_headers[1], nullptr);
    }
}

struct BadFile {
    const char* file;
    const char* sentence_part; // the error must contain this
};

class BadModuleFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadModuleFile, IsRefusedWithOneClearSentence) {
    std::string error;
    const std::string path = test_module(GetParam().file);
    auto module = bench::Module::load(path, error);
    EXPECT_FALSE(module);
    EXPECT_NE(error.find(GetParam().sentence_part), std::string::npos) << error;
    EXPECT_NE(error.find(path), std::string::npos) << "the sentence names the file: " << error;
    EXPECT_EQ(error.back(), '.') << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadModuleFile,
    ::testing::Values(BadFile{"NoSuchFile.gau", "was not found"},
                      BadFile{"NotADll.gau", "is not a Windows DLL"},
                      BadFile{"NoLinkage.gau", "exports no `Linkage` record"},
                      BadFile{"BrokenWrongId.gau", "module identifier 0x12 instead of 0x13"},
                      BadFile{"BrokenHeaderVersion.gau", "unknown header version 650 in gauge \"Broken\""},
                      BadFile{"BrokenUnterminatedList.gau", "has no terminator within 1024 entries"}),
    [](const auto& info) {
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

} // namespace
} // namespace host_test
