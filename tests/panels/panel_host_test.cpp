// One host, many gauges: scaling with exact transparency, the mouse mapped
// back to each gauge's own pixels at box edges, one variable store shared by
// all gauges, and the lighting.
#include <cmath>
#include <memory>

#include "bench/host/host_state.h"
#include "bench/host/panel_host.h"
#include "panel_support.h"

namespace panel_test {
namespace {

using bench::Frame;
using bench::Panel;

// Modules loaded into one host, and panels made of their gauges.
class PanelTest : public ::testing::Test {
protected:
    bench::Module& module(const std::string& path) {
        std::string error;
        modules_.push_back(bench::Module::load(path, error));
        if (!modules_.back()) throw bench::Error(error);
        host.attach(*modules_.back());
        return *modules_.back();
    }
    // A fresh panel (the previous one is killed first) holding `gauge` of
    // `m` at `position`, drawn `size` (0: its own).
    Panel& panel_with(bench::Module& m, int width, int height, PIXPOINT position, PIXPOINT size,
                      uint32_t background = 0) {
        panel.reset();
        panel = std::make_unique<Panel>(host, width, height, bench::PanelBackground{background, std::nullopt});
        panel->place(m, m.gauge(), position, size);
        panel->start();
        return *panel;
    }
    std::vector<std::pair<uint32_t, uint32_t>> take_events() {
        std::vector<std::pair<uint32_t, uint32_t>> sent;
        for (const bench::SentEvent& e : host.events()) sent.emplace_back(e.event_id, e.value);
        host.clear_events();
        return sent;
    }

    bench::Host host;
    std::vector<std::unique_ptr<bench::Module>> modules_;
    std::unique_ptr<Panel> panel; // destroyed before the modules
    void TearDown() override { panel.reset(); }
};

// --- the rules, as stated

struct OwnPixelCase {
    int64_t drawn;
    int32_t own_size, drawn_size, own;
};

TEST(OwnPixelRule, IsThePixelUnderTheDrawnPixelsCentre) {
    const OwnPixelCase cases[] = {
        {0, 4, 3, 0},   {1, 4, 3, 2},   {2, 4, 3, 3},        // 0.75: floor((d + 0.5) x 4 / 3)
        {0, 2, 4, 0},   {1, 2, 4, 0},   {2, 2, 4, 1},  {3, 2, 4, 1}, // 2: each own pixel twice
        {0, 4, 2, 1},   {1, 4, 2, 3},                         // 0.5: the second of each pair
        {-1, 2, 4, -1}, {-3, 2, 4, -2}, {4, 2, 4, 2},         // outside the drawing (drags)
        {5, 7, 7, 5},                                          // own size
    };
    for (const OwnPixelCase& c : cases) {
        EXPECT_EQ(bench::detail::own_pixel(c.drawn, c.own_size, c.drawn_size), c.own)
            << "drawn " << c.drawn << ", " << c.own_size << " drawn as " << c.drawn_size;
        const double exact = std::floor((static_cast<double>(c.drawn) + 0.5) * c.own_size / c.drawn_size);
        EXPECT_EQ(c.own, static_cast<int32_t>(exact));
    }
}

TEST(PlacedSize, OneSideGivenKeepsTheProportions) {
    EXPECT_EQ(bench::placed_size({29, 26}, {0, 0}).x, 29);
    const PIXPOINT by_width = bench::placed_size({285, 240}, {214, 0});
    EXPECT_EQ(by_width.y, 180); // 214 x 240 / 285 = 180.2
    const PIXPOINT by_height = bench::placed_size({82, 227}, {0, 113});
    EXPECT_EQ(by_height.x, 41); // 113 x 82 / 227 = 40.8
    const PIXPOINT both = bench::placed_size({82, 227}, {10, 300});
    EXPECT_EQ(both.x, 10);
    EXPECT_EQ(both.y, 300);
}

// --- resampling keeps transparency exact

TEST(Resample, OpaqueExactlyUnderTheCentreAndColoursMixOpaquePixelsOnly) {
    // A 9 x 7 picture: thin lines of two colours on transparent black, and a
    // solid block, so that every kind of edge occurs.
    const int w = 9, h = 7;
    std::vector<uint32_t> source(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) source[static_cast<size_t>(y) * w + 2] = 0xF0E0D0;
    for (int x = 0; x < w; ++x) source[static_cast<size_t>(3) * w + x] = 0x2040FF;
    for (int y = 4; y < 7; ++y)
        for (int x = 5; x < 9; ++x) source[static_cast<size_t>(y) * w + x] = 0x80FF10;
    for (bench::ScaleFilter filter : {bench::ScaleFilter::nearest, bench::ScaleFilter::bilinear, bench::ScaleFilter::area}) {
        for (double scale : {0.5, 0.75, 1.5, 2.0}) {
            const int tw = static_cast<int>(std::lround(w * scale)), th = static_cast<int>(std::lround(h * scale));
            const bench::detail::Resampled out = bench::detail::resample(source.data(), w, h, tw, th, true, filter);
            for (int y = 0; y < th; ++y) {
                for (int x = 0; x < tw; ++x) {
                    const int sx = bench::detail::own_pixel(x, w, tw), sy = bench::detail::own_pixel(y, h, th);
                    const uint32_t centre = source[static_cast<size_t>(sy) * w + sx];
                    const size_t at = static_cast<size_t>(y) * tw + x;
                    ASSERT_EQ(out.opaque[at] != 0, centre != 0) << "filter " << int(filter) << " scale " << scale;
                    if (centre == 0) continue;
                    // Each channel lies between the opaque source pixels near it:
                    // no transparent black (and nothing else) is mixed in.
                    for (int shift : {0, 8, 16}) {
                        uint32_t low = 255, high = 0;
                        for (int ny = std::max(0, sy - 2); ny <= std::min(h - 1, sy + 2); ++ny)
                            for (int nx = std::max(0, sx - 2); nx <= std::min(w - 1, sx + 2); ++nx) {
                                const uint32_t p = source[static_cast<size_t>(ny) * w + nx];
                                if (p == 0) continue;
                                low = std::min(low, (p >> shift) & 0xFF);
                                high = std::max(high, (p >> shift) & 0xFF);
                            }
                        const uint32_t c = (out.pixels[at] >> shift) & 0xFF;
                        EXPECT_TRUE(c >= low && c <= high) << "filter " << int(filter) << " scale " << scale
                                                           << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

struct ScaledGauge {
    const char* module;
    double scale;
};

class ScaledFrame : public PanelTest, public ::testing::WithParamInterface<ScaledGauge> {};

// Transparent pixels show the panel exactly: drawn over two backgrounds, a
// pixel either is the same in both (the gauge's) or is exactly each
// background; and where the gauge's own pixels around the mapped point are
// all transparent or all drawn, the panel shows the background or the gauge.
TEST_P(ScaledFrame, KeepsTransparentPixelsExact) {
    bench::Module& m = module(GetParam().module);
    Panel& own = panel_with(m, 600, 600, {0, 0}, {0, 0});
    own.frame();
    const bench::GaugeSession& own_session = own.session(0);
    const std::vector<uint8_t> own_drawn = own_session.drawn_pixels();
    const PIXPOINT own_size = own_session.own_size();
    const PIXPOINT size{static_cast<int32_t>(std::lround(own_size.x * GetParam().scale)),
                        static_cast<int32_t>(std::lround(own_size.y * GetParam().scale))};
    const PIXPOINT at{3, 5};
    const uint32_t magenta = 0xFF00FF, green = 0x00FF00;
    panel_with(m, 600, 600, at, size, magenta).frame();
    const Frame over_magenta = panel->frame_buffer();
    panel_with(m, 600, 600, at, size, green).frame();
    const Frame over_green = panel->frame_buffer();
    int background_pixels = 0, gauge_pixels = 0;
    for (int y = at.y; y < at.y + size.y; ++y) {
        for (int x = at.x; x < at.x + size.x; ++x) {
            const uint32_t a = over_magenta.at(x, y), b = over_green.at(x, y);
            ASSERT_TRUE(a == b || (a == magenta && b == green)) << "pixel " << x << "," << y << " mixes the background";
            const PIXPOINT p = panel->to_own(0, x, y);
            int drawn = 0, seen = 0;
            for (int ny = std::max(0, p.y - 1); ny <= std::min(own_size.y - 1, p.y + 1); ++ny)
                for (int nx = std::max(0, p.x - 1); nx <= std::min(own_size.x - 1, p.x + 1); ++nx, ++seen)
                    drawn += own_drawn[static_cast<size_t>(ny) * own_size.x + nx];
            if (drawn == 0) {
                EXPECT_EQ(a, magenta) << "pixel " << x << "," << y << " over transparent pixels";
            }
            if (drawn == seen) {
                EXPECT_TRUE(a == b) << "pixel " << x << "," << y << " over drawn pixels";
            }
            (a == b ? gauge_pixels : background_pixels)++;
        }
    }
    // Outside the box nothing of the gauge is drawn.
    EXPECT_EQ(over_magenta.at(at.x + size.x, at.y), magenta);
    EXPECT_EQ(over_magenta.at(at.x - 1, at.y), magenta);
    RecordProperty("gauge_pixels", gauge_pixels);
    RecordProperty("background_pixels", background_pixels);
}

std::vector<ScaledGauge> scaled_gauges() {
    std::vector<ScaledGauge> cases;
    for (const char* m : {DRAVON_MODULE_PATH, BRENLOW_MODULE_PATH, QUELLAN_MODULE_PATH, VOSTREL_MODULE_PATH})
        for (double s : {0.5, 0.75, 1.5, 2.0}) cases.push_back({m, s});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(FourGaugesFourScales, ScaledFrame, ::testing::ValuesIn(scaled_gauges()));

// --- the mouse, mapped back at box edges

class ScaledClick : public PanelTest, public ::testing::WithParamInterface<ScaledGauge> {};

// Along rows across the gauge, every panel pixel is clicked on the scaled
// gauge and the gauge's own pixel under its centre (computed here from the
// stated rule) is clicked on the same gauge unscaled: both reach the same
// child and send the same events, also at the first and last panel pixel of
// every child's box.
TEST_P(ScaledClick, AtABoxEdgeReachesTheSameChildAsTheUnscaledClickAtTheMappedPoint) {
    bench::Module& m = module(GetParam().module);
    const PIXPOINT own = bench::gauge_own_size(m, m.gauge());
    const PIXPOINT size{static_cast<int32_t>(std::lround(own.x * GetParam().scale)),
                        static_cast<int32_t>(std::lround(own.y * GetParam().scale))};
    const PIXPOINT at{11, 4};
    Panel& scaled = panel_with(m, 700, 700, at, size);
    scaled.frame();
    int edges = 0;
    for (int y = at.y; y < at.y + size.y; y += 3) {
        std::vector<std::pair<uint32_t, uint32_t>> previous;
        for (int x = at.x - 1; x <= at.x + size.x; ++x) {
            const int own_x = static_cast<int>(std::floor((x - at.x + 0.5) * own.x / size.x));
            const int own_y = static_cast<int>(std::floor((y - at.y + 0.5) * own.y / size.y));
            const bench::PanelHit hit = scaled.click(x, y);
            const auto on_panel = take_events();
            const bool inside = x >= at.x && x < at.x + size.x;
            ASSERT_EQ(hit.gauge, inside ? 0 : -1) << x << "," << y;
            if (!inside) {
                EXPECT_TRUE(on_panel.empty());
                continue;
            }
            ASSERT_EQ(hit.own.x, own_x);
            ASSERT_EQ(hit.own.y, own_y);
            scaled.session(0).click(own_x, own_y); // the unscaled click, in own pixels
            const auto unscaled = take_events();
            ASSERT_EQ(on_panel, unscaled) << "panel pixel " << x << "," << y << " = own pixel " << own_x << "," << own_y;
            if (on_panel != previous) ++edges;
            previous = on_panel;
        }
    }
    EXPECT_GT(edges, 0) << "no row crossed a mouse area's edge";
}

std::vector<ScaledGauge> clickable_gauges() {
    std::vector<ScaledGauge> cases;
    for (const char* m : {DRAVON_MODULE_PATH, BRENLOW_MODULE_PATH, QUELLAN_MODULE_PATH})
        for (double s : {0.5, 0.75, 1.5, 2.0}) cases.push_back({m, s});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(ThreeGaugesFourScales, ScaledClick, ::testing::ValuesIn(clickable_gauges()));

// --- one variable store for every gauge

TEST_F(PanelTest, AVariableChangedByOneGaugesEventIsSeenByAnotherGaugeInTheNextFrame) {
    bench::Module& dravon = module(DRAVON_MODULE_PATH);
    bench::Module& quellan = module(QUELLAN_MODULE_PATH);
    panel = std::make_unique<Panel>(host, 330, 260);
    panel->place(quellan, quellan.gauge(), {0, 0});
    panel->place(dravon, dravon.gauge(), {295, 10});
    // The simulator's side: the autothrottle switch's event lights the
    // autopilot panel's SPD lamp (variable 115).
    constexpr uint32_t arm_toggle = 0x10144, spd_lamp = 115;
    host.on_event([&](const bench::SentEvent& e) {
        if (e.event_id == arm_toggle) host.set_var(spd_lamp, host.var(spd_lamp) == 0 ? 1 : 0);
    });
    panel->start();
    panel->frame();
    const Frame unlit = panel->session(0).frame_buffer();

    const bench::PanelHit hit = panel->click(295 + 13, 10 + 12);
    ASSERT_EQ(hit.gauge, 1);
    ASSERT_EQ(host.events().size(), 1u);
    EXPECT_EQ(host.events()[0].gauge, "Dravon");
    EXPECT_EQ(host.var(spd_lamp), 1.0);
    EXPECT_EQ(panel->session(0).frame_buffer().pixels, unlit.pixels) << "drawn before any frame";

    panel->frame();
    const Frame after_event = panel->session(0).frame_buffer();
    EXPECT_NE(after_event.pixels, unlit.pixels) << "the autopilot panel did not see variable 115 in the next frame";

    // The same picture as when the variable is set directly.
    host.on_event({});
    host.set_var(spd_lamp, 0);
    panel->frame();
    EXPECT_EQ(panel->session(0).frame_buffer().pixels, unlit.pixels);
    host.set_var(spd_lamp, 1);
    panel->frame();
    EXPECT_EQ(panel->session(0).frame_buffer().pixels, after_event.pixels);
}

TEST_F(PanelTest, FramesCallEveryGaugePhaseByPhaseInPlacementOrder) {
    bench::Module& dravon = module(DRAVON_MODULE_PATH);
    bench::Module& brenlow = module(BRENLOW_MODULE_PATH);
    panel = std::make_unique<Panel>(host, 200, 260);
    panel->place(brenlow, brenlow.gauge(), {0, 0});
    panel->place(dravon, dravon.gauge(), {100, 0});
    panel->start();
    host.record_calls(true);
    panel->frame();
    std::vector<std::string> routines;
    for (const bench::ServiceCall& call : host.calls())
        if (call.into_module) routines.emplace_back(call.service);
    EXPECT_EQ(routines, (std::vector<std::string>{"update_routine", "update_routine", "generate_routine",
                                                  "generate_routine", "draw_routine", "draw_routine"}));
    EXPECT_EQ(host.frame_count(), 1u);
}

// --- lighting

TEST_F(PanelTest, AtNightOnlyElementsWithoutBrightAreDarkened) {
    bench::Module& quellan = module(QUELLAN_MODULE_PATH);
    host.set_var(115, 1); // a lamp lit: a bright element
    Panel& p = panel_with(quellan, 285, 240, {0, 0}, {0, 0});
    p.frame();
    const Frame day = p.frame_buffer();
    host.set_lighting({true, 0.5});
    p.frame();
    const Frame night = p.frame_buffer();
    int darkened = 0, kept = 0;
    for (size_t i = 0; i < day.pixels.size(); ++i) {
        const uint32_t d = day.pixels[i], n = night.pixels[i];
        if (d == n && bench::detail::lit(d, 128) != d) ++kept;
        else if (n == bench::detail::lit(d, 128)) ++darkened;
        else ADD_FAILURE() << "pixel " << i % day.width << "," << i / day.width << " is neither kept nor darkened";
    }
    EXPECT_GT(darkened, 1000) << "the panel's body was not darkened";
    EXPECT_GT(kept, 50) << "the lit lamp and the displays lost their brightness";
    host.set_lighting({});
    p.frame();
    EXPECT_EQ(p.frame_buffer().pixels, day.pixels);
}

} // namespace
} // namespace panel_test
