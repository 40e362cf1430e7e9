// The builds of a deliverable module that a test program covers: the release
// module and, where the tree builds it (GAUGE_CHECKED_BUILD), the checked one,
// whose undefined-behaviour checks trap. add_gauge_test(... BUILDS <module>)
// names them in GAUGE_MODULE_BUILDS; a test runs on each with
//
//     INSTANTIATE_TEST_SUITE_P(Builds, MyTest, ::testing::ValuesIn(gauge_test::builds_of("Dravon")),
//                              gauge_test::build_name);
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace gauge_test {

struct ModuleBuild {
    std::string module; // the deliverable's name, "Dravon"
    std::string build;  // "release" or "checked"
    std::string path;   // the built file, as the test opens it
};

// The builds of `module` listed in `table` ("module|build|path|module|build|path...").
std::vector<ModuleBuild> builds_in(const std::string& table, const std::string& module);

#ifdef GAUGE_MODULE_BUILDS
// The builds of `module` that this test program names (none when its
// add_gauge_test does not name the module in BUILDS).
inline std::vector<ModuleBuild> builds_of(const std::string& module) { return builds_in(GAUGE_MODULE_BUILDS, module); }
#endif

// "Dravon" for the release build, "DravonChecked" for the checked one.
std::string label(const ModuleBuild& build);

// The build's name as a test name's suffix: "release", "checked".
std::string build_name(const ::testing::TestParamInfo<ModuleBuild>& info);
// label() as a test name's suffix, for tests over several modules.
std::string module_build_name(const ::testing::TestParamInfo<ModuleBuild>& info);
void PrintTo(const ModuleBuild& build, std::ostream* out);

} // namespace gauge_test
