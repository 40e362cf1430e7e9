// Every built deliverable module in the dist folder, as the host meets it:
// imports from Windows system DLLs only (and Audrel.dll for Vostrel), and a
// file that the host's loader accepts. (Their exports: tests/modules.)
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "host_test_support.h"

namespace host_test {
namespace {

std::vector<std::string> built_modules() {
    std::vector<std::string> paths;
    for (const char* folder : {"", "/checked"}) {
        std::error_code ec;
        const std::filesystem::path dir = std::string(GAUGE_DIST_DIR) + folder;
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
            if (entry.path().extension() == ".gau") paths.push_back(entry.path().string());
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

bool allowed_import(const std::string& module_path, const std::string& dll) {
    if (bench::pe::is_windows_system_dll(dll)) return true;
    const std::string stem = std::filesystem::path(module_path).stem().string();
    return stem == "Vostrel" && dll == "Audrel.dll";
}

// Where each deliverable the tree builds lands: "Dravon_checked" in dist/checked/Dravon.gau.
std::vector<std::string> expected_modules() {
    std::vector<std::string> paths;
    std::stringstream targets(GAUGE_BUILT_TARGETS);
    for (std::string target; std::getline(targets, target, '|');) {
        const std::string checked_suffix = "_checked";
        const bool checked = target.size() > checked_suffix.size() &&
                             target.compare(target.size() - checked_suffix.size(), checked_suffix.size(), checked_suffix) == 0;
        const std::string name = checked ? target.substr(0, target.size() - checked_suffix.size()) : target;
        const std::filesystem::path dir = std::string(GAUGE_DIST_DIR) + (checked ? "/checked" : "");
        paths.push_back((dir / (name + ".gau")).string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

class Deliverables : public ::testing::Test {
protected:
    void SetUp() override {
        modules = built_modules();
        // A tree that builds deliverables finds each where it lands; one
        // narrowed to build none has nothing to test.
        for (const std::string& path : expected_modules()) {
            EXPECT_NE(std::find(modules.begin(), modules.end(), path), modules.end())
                << path << " is missing, though this tree builds it: did the build put it elsewhere?";
        }
        if (HasFailure()) return;
        if (modules.empty()) GTEST_SKIP() << "this tree builds no deliverable module";
    }
    std::vector<std::string> modules;
};

TEST_F(Deliverables, ImportOnlyWindowsSystemDllsAndAudrelForVostrel) {
    for (const std::string& path : modules) {
        std::string error;
        auto image = bench::pe::read_file(path, error);
        ASSERT_TRUE(image) << error;
        for (const std::string& dll : image->imported_dlls) {
            EXPECT_TRUE(allowed_import(path, dll)) << path << " imports " << dll;
        }
    }
}

TEST_F(Deliverables, LoadAsGaugeModules) {
    bench::Host host;
    // The checked copies find Audrel.dll in the dist folder above them.
    SetDllDirectoryA(GAUGE_DIST_DIR);
    for (const std::string& path : modules) {
        std::string error;
        auto module = bench::Module::load(path, error);
        EXPECT_TRUE(module) << error;
        if (module) {
            EXPECT_EQ(module->gauges().size(), 1u) << path;
        }
    }
}

} // namespace
} // namespace host_test
