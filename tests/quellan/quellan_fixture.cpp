#include "quellan_fixture.h"

namespace quellan_test {

std::vector<QuellanBuild> quellan_builds() {
    return {
        {"release", QUELLAN_MODULE_PATH},
#ifdef QUELLAN_CHECKED_MODULE_PATH
        {"checked", QUELLAN_CHECKED_MODULE_PATH},
#endif
    };
}

std::string build_name(const ::testing::TestParamInfo<QuellanBuild>& info) { return info.param.name; }

void PrintTo(const QuellanBuild& build, std::ostream* out) { *out << build.name << " " << build.path; }

ELEMENT_STRING* display_showing(bench::GaugeSession& session, uint32_t host_var_id) {
    for (ELEMENT_HEADER* element : session.elements()) {
        if (element->element_type != ELEMENT_TYPE_STRING) continue;
        auto* display = reinterpret_cast<ELEMENT_STRING*>(element);
        if (display->source_var_1.id == host_var_id) return display;
    }
    ADD_FAILURE() << "no display shows host variable " << host_var_id;
    return nullptr;
}

ELEMENT_ICON* icon_with_bitmap(bench::GaugeSession& session, int32_t resource_id) {
    for (ELEMENT_HEADER* element : session.elements())
        if (element->element_type == ELEMENT_TYPE_ICON && element->resource_id == resource_id)
            return reinterpret_cast<ELEMENT_ICON*>(element);
    ADD_FAILURE() << "no icon draws bitmap " << resource_id;
    return nullptr;
}

void QuellanTest::SetUp() {
    std::string error;
    module = bench::Module::load(GetParam().path, error);
    ASSERT_TRUE(module) << error;
    host.attach(*module);
    session = std::make_unique<bench::GaugeSession>(host, *module, module->gauge("Quellan"));
    session->start();
}

void QuellanTest::select_mach_mode() {
    host.set_var(host_var::ap_lamp_mch, 1.0);
    host.set_var(host_var::ap_lamp_spd, 0.0);
    session->update();
}

void QuellanTest::select_airspeed_mode() {
    host.set_var(host_var::ap_lamp_mch, 0.0);
    host.set_var(host_var::ap_lamp_spd, 1.0);
    session->update();
}

} // namespace quellan_test
