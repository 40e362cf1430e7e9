// Shared helpers of the host tests: the fixture modules' paths and a fixture
// that loads one into a fresh host.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bench/host/gauge_host.h"
#include "fixture_ids.h"

namespace host_test {

// A file among the test modules, by file name ("Fixture610.gau").
std::string test_module(const std::string& file_name);

// Loads `file_name` from the test modules; fails the test with the host's
// sentence if that is not possible.
std::unique_ptr<bench::Module> load_test_module(const std::string& file_name);

// A fresh host with one fixture module loaded and attached, and a session for
// its gauge (not started).
class FixtureTest : public ::testing::Test {
protected:
    void load(const std::string& file_name, const char* gauge_name);
    // The element of the session's tree with this bitmap resource.
    ELEMENT_HEADER* element_with_bitmap(int32_t resource_id);
    ELEMENT_HEADER* string_element();

    // Destroyed in reverse order: session (kill), module, host.
    bench::Host host;
    std::unique_ptr<bench::Module> module;
    std::unique_ptr<bench::GaugeSession> session;
};

} // namespace host_test
