// Shared helpers of the host tests: the fixture modules' paths and the test
// fixture that loads one into a fresh host.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bench/host/gauge_host.h"
#include "fixture_ids.h"
#include "loaded_gauge.h"

namespace host_test {

// A file among the test modules, by file name ("Fixture610.gau").
std::string test_module(const std::string& file_name);

// Loads `file_name` from the test modules; fails the test with the host's
// sentence if that is not possible.
std::unique_ptr<bench::Module> load_test_module(const std::string& file_name);

// A fresh host with one fixture module loaded and attached, and a session for
// its gauge (not started): the shared LoadedGauge, found among the test modules.
class FixtureTest : public ::testing::Test, protected gauge_test::LoadedGauge {
protected:
    void load(const std::string& file_name, const char* gauge_name) { LoadedGauge::load(test_module(file_name), gauge_name); }
    ELEMENT_HEADER* string_element() { return element_of_type(ELEMENT_TYPE_STRING); }
};

} // namespace host_test
