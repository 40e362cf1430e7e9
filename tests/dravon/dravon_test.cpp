// Dravon.gau in the substitute host: the switch follows variable 123 and a
// left click inside the switch makes the host send the toggle event. Every
// test runs on the release and on the checked build of the module.
#include <cmath>
#include <limits>

#include "framework/host_ids.h"
#include "framework/mouse.h"
#include "loaded_gauge.h"
#include "module_builds.h"

namespace {

using gauge_test::Composite;
using gauge_test::LoadedGauge;

constexpr int32_t switch_down_bitmap = 100;
constexpr int32_t switch_up_bitmap = 200;
constexpr int gauge_width = 29;
constexpr int gauge_height = 26;

class Dravon : public ::testing::TestWithParam<gauge_test::ModuleBuild> {
protected:
    LoadedGauge gauge{GetParam().path};

    ELEMENT_HEADER* up_icon() { return gauge.element_with_bitmap(switch_up_bitmap); }

    bench::Frame lever_down_picture() {
        return Composite(gauge_width, gauge_height)
            .layer(gauge.module->handle(), switch_down_bitmap, 0, 0, true)
            .frame();
    }
    bench::Frame lever_up_picture() {
        return Composite(gauge_width, gauge_height)
            .layer(gauge.module->handle(), switch_down_bitmap, 0, 0, true)
            .layer(gauge.module->handle(), switch_up_bitmap, 0, 0, true)
            .frame();
    }
};

INSTANTIATE_TEST_SUITE_P(Builds, Dravon, ::testing::ValuesIn(gauge_test::builds_of("Dravon")), gauge_test::build_name);

TEST_P(Dravon, CallbackShowsTheUpLeverForEveryNonZeroValue) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double armed;
        double icon_value;
    } cases[] = {
        {0.0, -1.0}, {-0.0, -1.0}, {1.0, 0.0}, {0.5, 0.0}, {-1.0, 0.0}, {255.0, 0.0},
        {1e-310, 0.0}, {inf, 0.0}, {-inf, 0.0}, {std::nan(""), 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "variable 123 = " << c.armed);
        gauge.frame_with(host_var::autothrottle_armed, c.armed);
        EXPECT_EQ(gauge.session->icon_value(up_icon()), c.icon_value);
        EXPECT_EQ(gauge.session->icon_shown(up_icon()), c.icon_value == 0.0);
    }
}

TEST_P(Dravon, DrawsTheLeverDownOrUpAsTheVariableSays) {
    gauge.frame_with(host_var::autothrottle_armed, 0.0);
    EXPECT_EQ(gauge_test::first_difference(gauge.session->frame_buffer(), lever_down_picture()), "");
    gauge.frame_with(host_var::autothrottle_armed, 1.0);
    EXPECT_EQ(gauge_test::first_difference(gauge.session->frame_buffer(), lever_up_picture()), "");
    EXPECT_NE(gauge_test::first_difference(lever_down_picture(), lever_up_picture()), "")
        << "the two bitmaps must differ for this test to mean anything";
}

TEST_P(Dravon, LeftClickInsideTheSwitchSendsTheToggleEvent) {
    const struct {
        int x, y;
        bool inside;
    } points[] = {
        {1, 1, true},   {26, 23, true},  {1, 23, true},   {26, 1, true},  {14, 12, true},
        {0, 0, false},  {0, 12, false},  {14, 0, false},  {27, 12, false}, {28, 12, false},
        {14, 24, false}, {14, 25, false}, {27, 24, false},
    };
    gauge.session->frame();
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << "click at (" << p.x << "," << p.y << ")");
        size_t before = gauge.event_count();
        gauge.session->click(p.x, p.y);
        ASSERT_EQ(gauge.event_count(), before + (p.inside ? 1 : 0));
        if (p.inside) {
            EXPECT_EQ(gauge.host.events().back().event_id, host_event::autothrottle_arm_toggle);
        }
    }
}

TEST_P(Dravon, RightClickSendsNothing) {
    gauge.session->frame();
    gauge.session->click(14, 12, bench::MouseButton::right);
    EXPECT_TRUE(gauge.host.events().empty());
}

TEST_P(Dravon, ClickAloneDoesNotMoveTheLever) {
    gauge.frame_with(host_var::autothrottle_armed, 0.0);
    gauge.session->click(14, 12);
    gauge.session->frame();
    EXPECT_EQ(gauge.host.events().size(), 1u);
    EXPECT_EQ(gauge_test::first_difference(gauge.session->frame_buffer(), lever_down_picture()), "");
}

TEST_P(Dravon, HoverGivesTheHandAndTheGaugesHelp) {
    bench::HoverInfo over_switch = gauge.session->hover(14, 12);
    EXPECT_TRUE(over_switch.over_child);
    EXPECT_EQ(over_switch.cursor, CURSOR_HAND);
    EXPECT_EQ(over_switch.help_id, 0xA439u);
    bench::HoverInfo over_corner = gauge.session->hover(0, 0);
    EXPECT_FALSE(over_corner.over_child);
    EXPECT_EQ(over_corner.help_id, 0xA439u) << "the help id belongs to the whole gauge";
}

TEST_P(Dravon, FailureKeyOneZeroesTheBackgroundOnly) {
    // Action 2 makes the background's variables read 0; it has none, so the
    // drawing and the icon are unchanged.
    gauge.host.set_failure(1, true);
    gauge.frame_with(host_var::autothrottle_armed, 1.0);
    EXPECT_EQ(gauge_test::first_difference(gauge.session->frame_buffer(), lever_up_picture()), "");
}

} // namespace
