#include "host_test_support.h"

namespace host_test {

std::string test_module(const std::string& file_name) { return std::string(GAUGE_TEST_MODULE_DIR) + "/" + file_name; }

std::unique_ptr<bench::Module> load_test_module(const std::string& file_name) {
    std::string error;
    auto module = bench::Module::load(test_module(file_name), error);
    EXPECT_TRUE(module) << error;
    return module;
}

} // namespace host_test
