#include "quellan_fixture.h"

namespace quellan_test {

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
    ASSERT_NO_FATAL_FAILURE(QuellanLoaded::SetUp());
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
