// gaugebench check on a panel file: every module checked, then every placement.
#include "bench_process.h"
#include "panel_support.h"

namespace panel_test {
namespace {

using gauge_test::run_gaugebench;

TEST(CheckPanel, ChecksEveryModuleThenEveryPlacement) {
    const std::string panel = std::string(GAUGE_DIST_DIR) + "/cockpit.panel";
    const auto run = run_gaugebench({"check", panel}, PANEL_WORK_DIR);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
    for (const char* module : {"Dravon.gau passes", "Quellan.gau passes", "Brenlow.gau passes", "Vostrel.gau passes"}) {
        EXPECT_NE(run.out.find(module), std::string::npos) << module << "\n" << run.out;
    }
    EXPECT_NE(run.out.find(":9: gauge \"Dravon\" at (24, 40), drawn 58 x 52 (its own 29 x 26)"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("4 modules and 4 placements pass"), std::string::npos) << run.out;
}

TEST(CheckPanel, NamesAPlacementThatIsRefused) {
    const std::string panel = write_panel("check_outside.panel", "panel 100 80\ngauge " + quoted(DRAVON_MODULE_PATH) +
                                                                    " Dravon at 500 0\n");
    const auto run = run_gaugebench({"check", panel}, PANEL_WORK_DIR);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 1u) << run.out << run.err;
    EXPECT_NE(run.out.find("error [panel.placement] " + panel +
                           ":2: gauge \"Dravon\" at (500, 0), 29 x 26, lies entirely outside the 100 x 80 panel"),
              std::string::npos)
        << run.out;
}

// Gauges that cover one another are named as a warning; the check still passes.
TEST(CheckPanel, WarnsOfGaugesThatOverlap) {
    const std::string panel = write_panel("check_overlap.panel",
                                          "panel 400 300\ngauge " + quoted(DRAVON_MODULE_PATH) + " Dravon at 0 0\ngauge " +
                                              quoted(BRENLOW_MODULE_PATH) + " Brenlow at 20 10\ngauge " +
                                              quoted(QUELLAN_MODULE_PATH) + " Quellan at 110 0\n");
    const auto run = run_gaugebench({"check", panel}, PANEL_WORK_DIR);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
    EXPECT_NE(run.out.find("warning [panel.overlap] " + panel +
                           ":3: gauge \"Brenlow\" overlaps gauge \"Dravon\" of line 2 by 9 x 16 pixels"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find(":4: gauge \"Quellan\" overlaps"), std::string::npos) << "the third gauge touches none:\n"
                                                                                  << run.out;
}

} // namespace
} // namespace panel_test
