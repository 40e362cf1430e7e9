// Brenlow.gau in the substitute host: the handle follows variable 325 within
// its bounds, and a click or drag sends the position the pointer's height
// gives. Every test runs on the release and on the checked build.
#include <cmath>
#include <cstring>
#include <limits>

#include "framework/host_ids.h"
#include "framework/mouse.h"
#include "loaded_gauge.h"
#include "module_builds.h"

namespace {

using gauge_test::Composite;
using gauge_test::LoadedGauge;

constexpr int32_t slot_bitmap = 4096;
constexpr int32_t handle_bitmap = 8192;
constexpr int gauge_width = 82;
constexpr int gauge_height = 227;

class Brenlow : public ::testing::TestWithParam<gauge_test::ModuleBuild> {
protected:
    LoadedGauge gauge{GetParam().path};

    ELEMENT_SLIDER& slider() { return gauge.record_with_bitmap<ELEMENT_SLIDER>(handle_bitmap); }

    // The Y value the module's callback gives for variable 325 = `value`.
    double y_value_for(double value) {
        MODULE_VAR var = slider().source_var_y;
        var.value = value;
        return slider().callback_y(&var);
    }

    uint32_t last_event_value() {
        EXPECT_FALSE(gauge.host.events().empty());
        EXPECT_EQ(gauge.host.events().back().event_id, host_event::spoiler_set_position);
        return gauge.host.events().back().value;
    }

    bench::Frame picture_with_handle_at(int y) {
        return Composite(gauge_width, gauge_height)
            .layer(gauge.module->handle(), slot_bitmap, 0, 0, true)
            .layer(gauge.module->handle(), handle_bitmap, 8, y, true)
            .frame();
    }
};

INSTANTIATE_TEST_SUITE_P(Builds, Brenlow, ::testing::ValuesIn(gauge_test::builds_of("Brenlow")), gauge_test::build_name);

TEST_P(Brenlow, YScaleHasTheExactBits) {
    uint64_t bits;
    std::memcpy(&bits, &slider().scale_y, sizeof bits);
    EXPECT_EQ(bits, 0x3F87805E017805E0u);
    EXPECT_EQ(slider().scale_x, 1.0);
    EXPECT_EQ(slider().source_var_x.id, 0u);
    EXPECT_EQ(slider().callback_x, nullptr);
}

TEST_P(Brenlow, HandleValueIsBoundedToZeroAnd16384) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double position, y_value;
    } cases[] = {
        {-5.0, 0.0},     {0.0, 0.0},       {8191.5, 8191.5}, {16383.0, 16383.0}, {16384.0, 16384.0},
        {16384.5, 16384.0}, {20000.0, 16384.0}, {inf, 16384.0}, {-inf, 0.0},      {-1e300, 0.0},
        // NaN has no slider offset: it counts as the lever's top.
        {std::nan(""), 0.0}, {-std::nan(""), 0.0},
        // The smallest denormals, either side of zero.
        {4.9e-324, 4.9e-324}, {-4.9e-324, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "variable 325 = " << c.position);
        EXPECT_EQ(y_value_for(c.position), c.y_value);
    }
    EXPECT_TRUE(std::signbit(y_value_for(-0.0))) << "-0.0 is not below 0.0: it passes unchanged";
}

TEST_P(Brenlow, HandleMovesBy188PixelsOverItsTravel) {
    const struct {
        double position;
        int top_row;
    } cases[] = {{0.0, 1}, {-5.0, 1}, {8191.5, 95}, {16383.0, 189}, {20000.0, 189}, {std::nan(""), 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "variable 325 = " << c.position);
        gauge.frame_with(host_var::spoiler_handle_position, c.position);
        EXPECT_EQ(gauge.session->slider_offset(&slider().header).x, 0);
        EXPECT_EQ(gauge.session->slider_offset(&slider().header).y, c.top_row - 1);
        EXPECT_EQ(gauge_test::first_difference(gauge.session->frame_buffer(), picture_with_handle_at(c.top_row)), "");
    }
}

TEST_P(Brenlow, ClickHeightGivesTheHandlePositionRoundedUp) {
    const struct {
        int y;
        uint32_t position;
    } cases[] = {{0, 0}, {1, 73}, {2, 145}, {113, 8156}, {226, 16311}};
    gauge.session->frame();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "click at y " << c.y);
        gauge.session->click(40, c.y);
        EXPECT_EQ(last_event_value(), c.position);
    }
}

TEST_P(Brenlow, DragBeyondTheEdgesIsBounded) {
    const struct {
        int y;
        uint32_t position;
    } steps[] = {{227, 16383}, {-1, 0}, {-100000, 0}, {228, 16383}, {2000000000, 16383}, {-2000000000, 0}, {113, 8156}};
    gauge.session->frame();
    gauge.session->press(40, 100);
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "drag to y " << s.y);
        size_t before = gauge.event_count();
        gauge.session->drag_to(40, s.y);
        ASSERT_EQ(gauge.event_count(), before + 1);
        EXPECT_EQ(last_event_value(), s.position);
    }
    gauge.session->release();
}

TEST_P(Brenlow, PointerXAndTheMouseFlagDoNotMatter) {
    gauge.session->frame();
    for (int x : {0, 40, 81}) {
        SCOPED_TRACE(testing::Message() << "x " << x);
        gauge.session->click(x, 113);
        EXPECT_EQ(last_event_value(), 8156u);
    }
    gauge.session->press(5, 50);
    gauge.session->drag_to(70, 113);
    EXPECT_EQ(last_event_value(), 8156u) << "a drag step sends what a click at the same height sends";
    gauge.session->release();
}

TEST_P(Brenlow, ClickAloneDoesNotMoveTheHandle) {
    gauge.frame_with(host_var::spoiler_handle_position, 0.0);
    gauge.session->click(40, 200);
    gauge.session->frame();
    EXPECT_EQ(gauge_test::first_difference(gauge.session->frame_buffer(), picture_with_handle_at(1)), "");
}

TEST_P(Brenlow, HoverGivesTheHandAndTheChildsHelp) {
    bench::HoverInfo info = gauge.session->hover(40, 100);
    EXPECT_EQ(info.cursor, CURSOR_HAND);
    EXPECT_EQ(info.help_id, 0xA123u);
}

} // namespace
