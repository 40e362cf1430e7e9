#include "host_test_support.h"

namespace host_test {

std::string test_module(const std::string& file_name) { return std::string(GAUGE_TEST_MODULE_DIR) + "/" + file_name; }

std::unique_ptr<bench::Module> load_test_module(const std::string& file_name) {
    std::string error;
    auto module = bench::Module::load(test_module(file_name), error);
    EXPECT_TRUE(module) << error;
    return module;
}

void FixtureTest::load(const std::string& file_name, const char* gauge_name) {
    module = load_test_module(file_name);
    ASSERT_TRUE(module);
    host.attach(*module);
    ASSERT_NE(module->gauge(gauge_name), nullptr);
    session = std::make_unique<bench::GaugeSession>(host, *module, module->gauge(gauge_name));
}

ELEMENT_HEADER* FixtureTest::element_with_bitmap(int32_t resource_id) {
    for (ELEMENT_HEADER* e : session->elements()) {
        if (e->resource_id == resource_id) return e;
    }
    ADD_FAILURE() << "no element draws bitmap " << resource_id;
    return nullptr;
}

ELEMENT_HEADER* FixtureTest::string_element() {
    for (ELEMENT_HEADER* e : session->elements()) {
        if (e->element_type == ELEMENT_TYPE_STRING) return e;
    }
    ADD_FAILURE() << "no string element";
    return nullptr;
}

} // namespace host_test
