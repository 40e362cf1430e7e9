// Quellan.gau's own update routine, its airspeed/Mach mode and its mouse
// areas, driven through the substitute host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quellan_fixture.h"

namespace quellan_test {
namespace {

class QuellanLogic : public QuellanTest {
protected:
    std::vector<uint32_t> sent_events() const {
        std::vector<uint32_t> ids;
        for (const bench::SentEvent& e : host.events()) ids.push_back(e.event_id);
        return ids;
    }
    std::vector<uint32_t> events_of_click(int x, int y) {
        host.clear_events();
        session->click(x, y);
        return sent_events();
    }
    void set_all_lamp_vars(double value) {
        for (uint32_t var : lamp_vars) host.set_var(var, value);
    }
};

using Events = std::vector<uint32_t>;

// Centres of the two halves of the IAS / MACH area (192,20,40,46).
constexpr int ias_dec_x = 192 + 10, ias_inc_x = 192 + 30, ias_y = 20 + 23;
// Centre of the FD button (33,177,35,35).
constexpr int fd_x = 33 + 17, fd_y = 177 + 17;

TEST_P(QuellanLogic, StaticLampsAreShownUntilTheFirstUpdateHidesTheDarkOnes) {
    for (int k = 0; k < button_count; ++k) EXPECT_TRUE(lamp_shown(k)) << "lamp " << k << " before any update";
    host.set_var(host_var::ap_lamp_nav, 1.0);
    session->update();
    for (int k = 0; k < button_count; ++k) {
        SCOPED_TRACE("button " + std::to_string(k));
        EXPECT_EQ(lamp_shown(k), k == 2);
        ELEMENT_ICON* lamp = icon_with_bitmap(*session, lamp_bitmap(k));
        EXPECT_EQ(lamp->header.image_flags & ~uint32_t{IMAGE_HIDDEN}, 0x7u) << "other image flags changed";
        EXPECT_EQ(icon_with_bitmap(*session, legend_bitmap(k))->header.image_flags, 0x4003u);
    }
}

TEST_P(QuellanLogic, EachLampFollowsItsOwnVariable) {
    for (int lit = 0; lit < button_count; ++lit) {
        SCOPED_TRACE("only variable " + std::to_string(lamp_vars[lit]) + " set");
        set_all_lamp_vars(0.0);
        host.set_var(lamp_vars[lit], 1.0);
        session->update();
        for (int k = 0; k < button_count; ++k) EXPECT_EQ(lamp_shown(k), k == lit) << "lamp " << k;
    }
}

TEST_P(QuellanLogic, AnyNonZeroValueLightsAndExactZeroDarkens) {
    const struct {
        double value;
        bool lit;
    } cases[] = {{1.0, true}, {-1.0, true}, {0.001, true}, {-1e-300, true}, {4.9e-324, true},
                 {0.0, false}, {-0.0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("value " + std::to_string(c.value));
        set_all_lamp_vars(c.value);
        session->update();
        for (int k = 0; k < button_count; ++k) EXPECT_EQ(lamp_shown(k), c.lit) << "lamp " << k;
    }
}

TEST_P(QuellanLogic, ModeStartsAsAirspeedAndFollowsTheMchAndSpdLamps) {
    host.set_var(host_var::ap_airspeed_setting, 250.0);
    host.set_var(host_var::ap_mach_setting, 0.78);
    const struct {
        double mch, spd;
        const char* shown;
        Events clicks; // decrease half, increase half
    } steps[] = {
        {0, 0, "250", {0x10169, 0x10168}}, // at load: airspeed mode
        {1, 0, ".78", {0x1017D, 0x1017C}}, // MCH lit: Mach mode
        {0, 0, ".78", {0x1017D, 0x1017C}}, // both dark: stays in Mach mode
        {1, 1, "250", {0x10169, 0x10168}}, // both lit: SPD, handled later, wins
        {1, 0, ".78", {0x1017D, 0x1017C}},
        {0, -2, "250", {0x10169, 0x10168}}, // SPD lit alone
        {0, 0, "250", {0x10169, 0x10168}},  // both dark: stays in airspeed mode
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        host.set_var(host_var::ap_lamp_mch, steps[i].mch);
        host.set_var(host_var::ap_lamp_spd, steps[i].spd);
        session->update();
        EXPECT_EQ(lamp_shown(4), steps[i].mch != 0);
        EXPECT_EQ(lamp_shown(9), steps[i].spd != 0);
        // The display is rewritten by the next update, under the mode just set.
        session->update();
        EXPECT_EQ(text_of(host_var::ap_mach_setting), steps[i].shown);
        Events clicks = events_of_click(ias_dec_x, ias_y);
        Events inc = events_of_click(ias_inc_x, ias_y);
        clicks.insert(clicks.end(), inc.begin(), inc.end());
        EXPECT_EQ(clicks, steps[i].clicks);
    }
}

TEST_P(QuellanLogic, SpeedHalvesReadTheModeAtTheMomentOfTheClick) {
    EXPECT_EQ(events_of_click(ias_dec_x, ias_y), Events{0x10169});
    select_mach_mode();
    EXPECT_EQ(events_of_click(ias_dec_x, ias_y), Events{0x1017D});
    EXPECT_EQ(events_of_click(ias_inc_x, ias_y), Events{0x1017C});
    select_airspeed_mode();
    EXPECT_EQ(events_of_click(ias_inc_x, ias_y), Events{0x10168});
    for (const bench::SentEvent& e : host.events()) EXPECT_EQ(e.value, 0u);
}

TEST_P(QuellanLogic, ModeOutlivesKillAndReinstall) {
    host.set_var(host_var::ap_mach_setting, 0.5);
    select_mach_mode();
    host.set_var(host_var::ap_lamp_mch, 0.0);
    session->kill();
    session->start();
    session->update();
    EXPECT_EQ(text_of(host_var::ap_mach_setting), ".50");
    EXPECT_EQ(events_of_click(ias_dec_x, ias_y), Events{0x1017D});
}

TEST_P(QuellanLogic, FdButtonSendsOnlyWhileTheGateIsAbove17) {
    const struct {
        double gate;
        Events sent;
    } cases[] = {{17.0, {}}, {17.5, {0x102F0}}, {0.0, {}}, {16.99, {}}, {17.000001, {0x102F0}}, {1000.0, {0x102F0}},
                 {-50.0, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE("gate " + std::to_string(c.gate));
        host.set_var(host_var::ap_fd_gate, c.gate);
        // The gate is read at the click, with no update in between.
        EXPECT_EQ(events_of_click(fd_x, fd_y), c.sent);
        for (const bench::SentEvent& e : host.events()) EXPECT_EQ(e.value, 0u);
    }
}

// ---------------------------------------------------------------------------
// The fifteen areas: cursor, help text and event at each child's centre.

struct ChildCase {
    const char* name;
    int x, y; // centre of the child, in gauge pixels
    int32_t cursor;
    uint32_t help_id; // the parent's
    uint32_t event;
};

// Display halves: parent x + child x + w/2, parent y + 23. Buttons: parent + 17.
const ChildCase children[] = {
    {"COURSE down", 50 + 10, 20 + 23, 2, 0xAD86, 0x1007E},
    {"COURSE up", 50 + 30, 20 + 23, 1, 0xAD86, 0x1007F},
    {"HEADING down", 120 + 10, 20 + 23, 2, 0xAD88, 0x10158},
    {"HEADING up", 120 + 30, 20 + 23, 1, 0xAD88, 0x10157},
    {"IAS down", ias_dec_x, ias_y, 2, 0xAD8F, 0x10169},
    {"IAS up", ias_inc_x, ias_y, 1, 0xAD8F, 0x10168},
    {"ALTITUDE down", 51 + 18, 78 + 23, 2, 0xAD8D, 0x10165},
    {"ALTITUDE up", 51 + 37 + 18, 78 + 23, 1, 0xAD8D, 0x10164},
    {"V / SPEED down", 160 + 18, 78 + 23, 2, 0xAD8B, 0x10167},
    {"V / SPEED up", 160 + 37 + 18, 78 + 23, 1, 0xAD8B, 0x10166},
    {"AP", 33 + 17, 136 + 17, 5, 0xA121, 0x1002C},
    {"APP", 78 + 17, 136 + 17, 5, 0xAD83, 0x100BC},
    {"NAV", 124 + 17, 136 + 17, 5, 0xAD85, 0x100C1},
    {"HDG", 170 + 17, 136 + 17, 5, 0xAD87, 0x10106},
    {"MCH", 215 + 17, 136 + 17, 5, 0xAD92, 0x1017E},
    {"FD", fd_x, fd_y, 5, 0xAD90, 0x102F0},
    {"Y/D", 78 + 17, 177 + 17, 5, 0xA42D, 0x10101},
    {"BC", 125 + 17, 177 + 17, 5, 0xAD82, 0x100C0},
    {"ALT", 170 + 17, 177 + 17, 5, 0xAD8C, 0x10107},
    {"SPD", 215 + 17, 177 + 17, 5, 0xAD8E, 0x10143},
};

TEST_P(QuellanLogic, EveryAreaSendsItsEventAtTheCentreOfEachChild) {
    host.set_var(host_var::ap_fd_gate, 18.0);
    for (const ChildCase& c : children) {
        SCOPED_TRACE(c.name);
        bench::HoverInfo hover = session->hover(c.x, c.y);
        EXPECT_TRUE(hover.over_child);
        EXPECT_EQ(hover.cursor, c.cursor);
        EXPECT_EQ(hover.help_id, c.help_id);
        EXPECT_EQ(events_of_click(c.x, c.y), Events{c.event});
    }
}

TEST_P(QuellanLogic, ClickingAButtonDoesNotChangeItsLampByItself) {
    session->update();
    EXPECT_EQ(events_of_click(33 + 17, 136 + 17), Events{0x1002C});
    EXPECT_FALSE(lamp_shown(0));
    session->update();
    EXPECT_FALSE(lamp_shown(0)) << "nothing set variable 103";
    host.set_var(host_var::ap_lamp_ap, 1.0);
    EXPECT_FALSE(lamp_shown(0)) << "lamps change only at an update";
    session->update();
    EXPECT_TRUE(lamp_shown(0));
}

// Holding the left button repeats a display half (its event or its mouse
// function); a button sends one event per press.
TEST_P(QuellanLogic, DisplayHalvesRepeatWhileHeldButtonsDoNot) {
    const struct {
        const char* name;
        int x, y;
        Events held; // after the press and two repeat ticks
    } cases[] = {
        {"COURSE up", 50 + 30, 43, {0x1007F, 0x1007F, 0x1007F}},
        {"V / SPEED down", 160 + 18, 101, {0x10167, 0x10167, 0x10167}},
        {"IAS down", ias_dec_x, ias_y, {0x10169, 0x10169, 0x10169}},
        {"AP", 50, 153, {0x1002C}},
        {"SPD", 232, 194, {0x10143}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.clear_events();
        session->press(c.x, c.y);
        session->repeat();
        session->repeat();
        session->release();
        EXPECT_EQ(sent_events(), c.held);
    }
}

// ---------------------------------------------------------------------------
// The drawn frame: a lit lamp's green letters cover the white legend.

struct LegendPixels {
    int white = 0; // near-white letter pixels
    int green = 0; // green letter pixels
};

LegendPixels count_legend_pixels(const bench::Frame& frame, int k) {
    const PIXPOINT origin[button_count] = {{34, 146}, {79, 146}, {125, 146}, {171, 146}, {216, 146},
                                           {34, 186}, {79, 186}, {125, 186}, {171, 186}, {216, 186}};
    LegendPixels count;
    for (int y = origin[k].y; y < origin[k].y + 15; ++y)
        for (int x = origin[k].x; x < origin[k].x + 33; ++x) {
            uint32_t p = frame.at(x, y);
            int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (r > 200 && g > 200 && b > 200) ++count.white;
            if (g > 200 && r < 60 && b < 60) ++count.green;
        }
    return count;
}

TEST_P(QuellanLogic, DrawnFrameShowsLitLegendsGreenAndDarkOnesWhite) {
    set_all_lamp_vars(0.0);
    const bool lit[button_count] = {true, false, true, false, true, false, false, true, false, true};
    for (int k = 0; k < button_count; ++k)
        if (lit[k]) host.set_var(lamp_vars[k], 1.0);
    session->frame();
    const bench::Frame& frame = session->frame_buffer();
    ASSERT_EQ(frame.width, 285);
    ASSERT_EQ(frame.height, 240);
    for (int k = 0; k < button_count; ++k) {
        SCOPED_TRACE("button " + std::to_string(k));
        LegendPixels pixels = count_legend_pixels(frame, k);
        if (lit[k]) {
            EXPECT_GT(pixels.green, 10);
            EXPECT_EQ(pixels.white, 0);
        } else {
            EXPECT_GT(pixels.white, 10);
            EXPECT_EQ(pixels.green, 0);
        }
    }
}

// The first frame's update hides the dark lamps before its draw.
TEST_P(QuellanLogic, FirstFrameDrawsNoGreenForDarkLamps) {
    session->frame();
    for (int k = 0; k < button_count; ++k)
        EXPECT_EQ(count_legend_pixels(session->frame_buffer(), k).green, 0) << "button " << k;
}

INSTANTIATE_TEST_SUITE_P(Builds, QuellanLogic, ::testing::ValuesIn(gauge_test::builds_of("Quellan")),
                         gauge_test::build_name);

} // namespace
} // namespace quellan_test
