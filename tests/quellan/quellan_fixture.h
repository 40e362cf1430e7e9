// A freshly loaded Quellan.gau in the substitute host, started (query,
// install, initialize) and ready for frames. Every test gets its own load, so
// module state (the airspeed/Mach mode, the lamps' hidden bits) starts as the
// module defines it. Every test runs on each build of the module
// (gauge_test::builds_of("Quellan")).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "bench/host/gauge_host.h"
#include "framework/host_ids.h"
#include "loaded_gauge.h"
#include "module_builds.h"

namespace quellan_test {

// The records as the loaded module holds them, found by what they show.
ELEMENT_STRING* display_showing(bench::GaugeSession& session, uint32_t host_var_id);
ELEMENT_ICON* icon_with_bitmap(bench::GaugeSession& session, int32_t resource_id);

// Button k in the order AP, APP, NAV, HDG, MCH, FD, Y/D, BC, ALT, SPD.
constexpr int button_count = 10;
constexpr int32_t legend_bitmap(int k) { return 4096 + 16 * k; }
constexpr int32_t lamp_bitmap(int k) { return 8192 + 16 * k; }
constexpr uint32_t lamp_vars[button_count] = {
    host_var::ap_lamp_ap, host_var::ap_lamp_app, host_var::ap_lamp_nav, host_var::ap_lamp_hdg,
    host_var::ap_lamp_mch, host_var::ap_lamp_fd, host_var::ap_lamp_yd, host_var::ap_lamp_bc,
    host_var::ap_lamp_alt, host_var::ap_lamp_spd,
};

// Loaded and attached; the session is made but not started.
class QuellanLoaded : public ::testing::TestWithParam<gauge_test::ModuleBuild>, protected gauge_test::LoadedGauge {
protected:
    void SetUp() override { load(GetParam().path, "Quellan"); }
};

// Loaded and started.
class QuellanTest : public QuellanLoaded {
protected:
    void SetUp() override;

    // The lamp of button k is drawn (its hidden bit is clear).
    bool lamp_shown(int k) { return (icon_with_bitmap(*session, lamp_bitmap(k))->header.image_flags & IMAGE_HIDDEN) == 0; }
    std::string text_of(uint32_t host_var_id) { return session->text(&display_showing(*session, host_var_id)->header); }

    // One update with the MCH or SPD lamp lit, the other dark.
    void select_mach_mode();
    void select_airspeed_mode();
};

} // namespace quellan_test
