// element_list_plot: pixel checks on rendered frames of the fixture gauges.
#include <functional>
#include <set>
#include <vector>

#include "host_test_support.h"

namespace host_test {
namespace {

using namespace fixture;

class Plot610 : public FixtureTest {
protected:
    void SetUp() override {
        load("Fixture610.gau", gauge_610);
        session->start();
    }
    const bench::Frame& drawn() {
        session->frame();
        return session->frame_buffer();
    }
    // The colours in the string's box.
    std::set<uint32_t> box_colours(const bench::Frame& f) {
        std::set<uint32_t> colours;
        for (int y = string_y; y < string_y + string_height; ++y)
            for (int x = string_x; x < string_x + string_width; ++x) colours.insert(f.at(x, y));
        return colours;
    }
    std::vector<uint32_t> box_pixels(const bench::Frame& f) {
        std::vector<uint32_t> pixels;
        for (int y = string_y; y < string_y + string_height; ++y)
            for (int x = string_x; x < string_x + string_width; ++x) pixels.push_back(f.at(x, y));
        return pixels;
    }
};

TEST_F(Plot610, FrameHasTheRootBitmapsSizeAndOrientation) {
    const bench::Frame& f = drawn();
    ASSERT_EQ(f.width, root_610_width);
    ASSERT_EQ(f.height, root_610_height);
    EXPECT_EQ(f.at(0, 0), root_610_top_left);         // bottom-up 24 bpp rows in order
    EXPECT_EQ(f.at(root_610_width - 1, root_610_height - 1), root_610_bottom_right);
    EXPECT_EQ(f.at(40, 8), root_610_fill);
}

TEST_F(Plot610, ElementsAreDrawnOverTheRootInTreeOrder) {
    const bench::Frame& f = drawn(); // all variables 0
    // The callback icon hides for 0; the variable icon shows for 0.
    EXPECT_EQ(f.at(icon_callback_x + 3, icon_callback_y + 3), root_610_fill);
    EXPECT_EQ(f.at(icon_var_x, icon_var_y), icon_var_colour); // 8 bpp top-down
    EXPECT_EQ(f.at(icon_var_x + 5, icon_var_y + 5), icon_var_colour);
    EXPECT_EQ(f.at(icon_var_x + 6, icon_var_y), root_610_fill);
    EXPECT_EQ(f.at(icon_plain_x, icon_plain_y), icon_plain_colour); // 24 bpp top-down
    // The marker lies in the plain icon's next list: drawn over it.
    EXPECT_EQ(f.at(marker_x, marker_y), marker_colour);
    EXPECT_EQ(f.at(marker_x + 1, marker_y + 1), marker_colour);
    EXPECT_EQ(f.at(slider_x, slider_y), slider_colour);
    EXPECT_EQ(f.at(slider_x + 3, slider_y + 3), slider_colour);
}

TEST_F(Plot610, TransparencyLeavesOutPureBlack) {
    host.set_var(var_icon_callback, 1.0);
    const bench::Frame& f = drawn();
    EXPECT_EQ(f.at(icon_callback_x, icon_callback_y), root_610_fill); // its black pixel
    EXPECT_EQ(f.at(icon_callback_x + 1, icon_callback_y), icon_callback_colour);
    EXPECT_EQ(f.at(icon_callback_x + 5, icon_callback_y + 5), icon_callback_colour);
}

TEST_F(Plot610, IconValueMinusOneHidesAndZeroShowsAgain) {
    ELEMENT_HEADER* e = element_with_bitmap(bitmap_icon_var);
    ASSERT_NE(e, nullptr);
    host.set_var(var_icon_value, -1.0);
    EXPECT_EQ(drawn().at(icon_var_x, icon_var_y), root_610_fill);
    host.set_var(var_icon_value, 0.0);
    EXPECT_EQ(drawn().at(icon_var_x, icon_var_y), icon_var_colour);
}

TEST_F(Plot610, SliderIsDrawnAtItsOffset) {
    host.set_var(var_slider_x, 10.0);
    host.set_var(var_slider_y, 8.0); // callback doubles, scale 0.25: 4 pixels down
    const bench::Frame& f = drawn();
    EXPECT_EQ(f.at(slider_x, slider_y), root_610_fill);
    EXPECT_EQ(f.at(slider_x + 10, slider_y + 4), slider_colour);
    EXPECT_EQ(f.at(slider_x + 13, slider_y + 7), slider_colour);
    EXPECT_EQ(f.at(slider_x + 14, slider_y + 4), root_610_fill);
}

// A session that copies its drawings only when asked holds, when asked, the
// drawing it would have copied at the last draw, however many draws went by
// unasked, and keeps that drawing's size meanwhile.
TEST_F(Plot610, ADrawingCopiedWhenAskedIsTheOneADrawCopies) {
    std::vector<std::vector<uint32_t>> copied; // at each draw, the slider at 0, 8, 16
    for (double y : {0.0, 8.0, 16.0}) {
        host.set_var(var_slider_y, y);
        copied.push_back(drawn().pixels);
    }
    session->copy_drawings_when_asked(true);
    for (double y : {8.0, 16.0, 0.0}) {
        host.set_var(var_slider_y, y);
        session->frame();
        EXPECT_EQ(session->drawn_size().x, root_610_width);
        EXPECT_EQ(session->drawn_size().y, root_610_height);
    }
    EXPECT_EQ(session->frame_buffer().pixels, copied[0]); // the slider at 0 again, not the 16 last copied
    host.set_var(var_slider_y, 8.0);
    session->frame();
    EXPECT_EQ(session->frame_buffer().pixels, copied[1]);
}

TEST_F(Plot610, SliderMovedOutsideTheFrameIsClipped) {
    for (double x : {-1e9, 1e9, 45.0, -3.0}) {
        host.set_var(var_slider_x, x);
        const bench::Frame& f = drawn();
        EXPECT_EQ(f.pixels.size(), size_t{root_610_width} * root_610_height);
    }
    EXPECT_EQ(session->frame_buffer().at(0, slider_y), slider_colour); // -3: one column still inside
}

TEST_F(Plot610, HiddenBitHidesTheElementButNotItsNextList) {
    ELEMENT_HEADER* plain = element_with_bitmap(bitmap_icon_plain);
    plain->image_flags |= IMAGE_HIDDEN;
    const bench::Frame& hidden = drawn();
    EXPECT_EQ(hidden.at(icon_plain_x, icon_plain_y), root_610_fill);
    EXPECT_EQ(hidden.at(marker_x, marker_y), marker_colour);
    plain->image_flags &= ~IMAGE_HIDDEN;
    EXPECT_EQ(drawn().at(icon_plain_x, icon_plain_y), icon_plain_colour);
}

TEST_F(Plot610, NotDrawnFailureLeavesTheElementOut) {
    host.set_failure(failure_not_drawn_key, true);
    const bench::Frame& f = drawn();
    EXPECT_EQ(f.at(icon_plain_x, icon_plain_y), root_610_fill);
    EXPECT_EQ(f.at(marker_x, marker_y), marker_colour);
    host.set_failure(failure_not_drawn_key, false);
    EXPECT_EQ(drawn().at(icon_plain_x, icon_plain_y), icon_plain_colour);
}

TEST_F(Plot610, StringFillsItsBoxWithBackgroundAndText) {
    host.set_var(var_string, 888.0);
    const bench::Frame& f = drawn();
    EXPECT_EQ(f.at(string_x, string_y), string_background_rgb);
    EXPECT_EQ(f.at(string_x + string_width - 1, string_y + string_height - 1), string_background_rgb);
    EXPECT_EQ(f.at(string_x + string_width, string_y), root_610_fill); // the box ends there
    // Without antialiasing the box holds the two colours only.
    EXPECT_EQ(box_colours(f), (std::set<uint32_t>{string_background_rgb, string_text_rgb}));
}

TEST_F(Plot610, DifferentTextsDrawDifferentPixels) {
    host.set_var(var_string, 888.0);
    const std::vector<uint32_t> eights = box_pixels(drawn());
    host.set_var(var_string, 111.0);
    const std::vector<uint32_t> ones = box_pixels(drawn());
    EXPECT_NE(eights, ones);
    const auto lit = [](const std::vector<uint32_t>& p) { return std::count(p.begin(), p.end(), string_text_rgb); };
    EXPECT_GT(lit(eights), lit(ones)); // a seven-segment 8 lights more than a 1
}

// The host keeps a frame whose inputs did not change and a text it drew
// lately; neither may ever show other pixels than drawing afresh would.
TEST_F(Plot610, RepeatedTextsDrawTheSamePixelsAsTheFirstTime) {
    // More texts than a surface keeps of a box this size.
    constexpr int texts = 400;
    std::vector<std::vector<uint32_t>> first;
    for (int value = 0; value < texts; ++value) {
        host.set_var(var_string, value);
        first.push_back(box_pixels(drawn()));
        EXPECT_EQ(box_pixels(drawn()), first.back()) << value << ", drawn twice";
    }
    // Back down: the recent texts are kept, the older ones drawn again.
    for (int value = texts - 1; value >= 0; --value) {
        host.set_var(var_string, value);
        EXPECT_EQ(box_pixels(drawn()), first[static_cast<size_t>(value)]) << value;
    }
}

TEST_F(Plot610, AStyleChangedInTheRecordRedrawsTheString) {
    host.set_var(var_string, 888.0);
    EXPECT_EQ(box_colours(drawn()), (std::set<uint32_t>{string_background_rgb, string_text_rgb}));
    auto* string = reinterpret_cast<ELEMENT_STRING*>(string_element());
    const ELEMENT_STRING saved = *string;
    string->text_colour = 0x0000FF00; // green, text unchanged
    EXPECT_EQ(box_colours(drawn()), (std::set<uint32_t>{string_background_rgb, 0x00FF00}));
    string->background_colour = 0x00000080;
    EXPECT_EQ(box_colours(drawn()), (std::set<uint32_t>{0x800000, 0x00FF00}));
    string->text_colour = saved.text_colour;
    string->background_colour = saved.background_colour;
}

// A plot draws again only the pixels of the elements that changed, from the
// background it kept, and the session copies only those; each frame must
// still be the one a fresh install draws whole in the same state, pixels and
// drawn marks alike, at the gauge's own size and at another.
TEST_F(Plot610, EachChangeDrawsWhatAWholeFreshFrameDraws) {
    ELEMENT_HEADER* root = element_with_bitmap(bitmap_root_610);
    ELEMENT_HEADER* plain = element_with_bitmap(bitmap_icon_plain);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(plain, nullptr);
    const auto set = [this](uint32_t id, double value) { return [this, id, value] { host.set_var(id, value); }; };
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"slider moved right", set(var_slider_x, 12.0)},
        {"slider moved down over the string", set(var_slider_y, 60.0)},
        {"slider moved partly out of the frame", set(var_slider_x, -2.0)},
        {"slider moved wholly out of the frame", set(var_slider_x, 1e9)},
        {"slider back", set(var_slider_x, 3.0)},
        {"icon shown", set(var_icon_callback, 1.0)},
        {"icon hidden by its value", set(var_icon_value, -1.0)},
        {"string changed", set(var_string, 888.0)},
        {"string and icon changed at once", [&] { host.set_var(var_string, 17.0); host.set_var(var_icon_value, 0.0); }},
        {"element hidden by its bit", [&] { plain->image_flags |= IMAGE_HIDDEN; }},
        {"element shown again", [&] { plain->image_flags &= ~IMAGE_HIDDEN; }},
        {"failure leaves an element out", [&] { host.set_failure(failure_not_drawn_key, true); }},
        {"failure over", [&] { host.set_failure(failure_not_drawn_key, false); }},
        {"night", [&] { host.set_lighting({true, bench::Lighting::default_night_dimming}); }},
        {"background hidden", [&] { root->image_flags |= IMAGE_HIDDEN; }},
        {"slider moved without the background", set(var_slider_x, 20.0)},
        {"background shown", [&] { root->image_flags &= ~IMAGE_HIDDEN; }},
        {"day", [&] { host.set_lighting({}); }},
    };
    for (const PIXPOINT size : {PIXPOINT{root_610_width, root_610_height}, PIXPOINT{root_610_width * 3 / 2, root_610_height * 2}}) {
        host.set_drawn_size(session->gauge(), size);
        session->kill();
        session->start();
        session->frame();
        for (const auto& [what, change] : changes) {
            change();
            session->frame();
            const bench::Frame again = session->frame_buffer();
            const std::vector<uint8_t> again_drawn = session->drawn_pixels();
            session->kill();
            session->start();
            session->frame();
            EXPECT_EQ(gauge_test::first_difference(again, session->frame_buffer()), "") << what << ", drawn at " << size.x << " x " << size.y;
            EXPECT_EQ(again_drawn, session->drawn_pixels()) << what << ", drawn at " << size.x << " x " << size.y;
        }
    }
}

TEST_F(Plot610, MissingFaceIsSubstitutedAndSaidOnce) {
    drawn();
    drawn();
    ASSERT_EQ(host.notes().size(), 1u);
    EXPECT_EQ(host.notes()[0], "font \"Fixture Missing Face\" is not installed; strings that name it are drawn with "
                               "\"DSEG7 Classic\" instead.");
}

TEST(PlotSubstitute, SubstituteFaceIsConfigurable) {
    bench::Host host;
    host.set_substitute_font("DejaVu Sans");
    auto module = load_test_module("Fixture610.gau");
    ASSERT_TRUE(module);
    host.attach(*module);
    bench::GaugeSession session(host, *module, module->gauge());
    session.start();
    host.set_var(var_string, 888.0);
    session.frame();
    ASSERT_EQ(host.notes().size(), 1u);
    EXPECT_NE(host.notes()[0].find("\"DejaVu Sans\""), std::string::npos) << host.notes()[0];
}

TEST(Plot700, RootAndIconOfTheNewerHeader) {
    bench::Host host;
    auto module = load_test_module("Fixture700.gau");
    ASSERT_TRUE(module);
    host.attach(*module);
    bench::GaugeSession session(host, *module, module->gauge());
    session.start();
    session.frame();
    const bench::Frame& dark = session.frame_buffer();
    ASSERT_EQ(dark.width, root_700_width);
    ASSERT_EQ(dark.height, root_700_height);
    EXPECT_EQ(dark.at(0, 0), root_700_top_left); // 24 bpp top-down
    EXPECT_EQ(dark.at(icon_700_x, icon_700_y), root_700_fill);
    host.set_var(var_icon_700, 1.0);
    session.frame();
    EXPECT_EQ(session.frame_buffer().at(icon_700_x, icon_700_y), icon_700_colour);
    EXPECT_EQ(session.frame_buffer().at(icon_700_x + 3, icon_700_y + 3), icon_700_colour);
}

} // namespace
} // namespace host_test
