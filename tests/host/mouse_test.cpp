// Mouse areas: clicks, drags, repeats and hovering on the fixtures' nested
// tables, and register/unregister switching dispatch.
#include "host_test_support.h"

namespace host_test {
namespace {

using namespace fixture;

struct Sent {
    uint32_t event_id;
    uint32_t value;
    std::string sender;
    bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Sent& s) {
    return out << std::hex << "{0x" << s.event_id << ", 0x" << s.value << ", " << s.sender << "}" << std::dec;
}

uint32_t packed(int x, int y) {
    return static_cast<uint32_t>(static_cast<uint16_t>(x)) << 16 | static_cast<uint16_t>(y);
}

// What the fixture's mouse function sends for one call.
std::vector<Sent> function_call(int x, int y, uint32_t flag, uint32_t looked_up) {
    return {{event_mouse_point, packed(x, y), "trigger_key_event"},
            {event_mouse_flag, flag, "trigger_key_event"},
            {event_mouse_lookup, looked_up, "trigger_key_event"}};
}

class Mouse610 : public FixtureTest {
protected:
    void SetUp() override {
        load("Fixture610.gau", gauge_610);
        host.record_calls(true);
        session->start();
    }
    std::vector<Sent> sent() {
        std::vector<Sent> out;
        for (const auto& e : host.events()) out.push_back({e.event_id, e.value, e.sender});
        host.clear_events();
        return out;
    }
};

struct ClickCase {
    int x, y;
    std::vector<Sent> expected;
};

class Click610 : public Mouse610, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(Click610, ReachesTheFirstChildInTableOrderThatHoldsThePoint) {
    session->click(GetParam().x, GetParam().y);
    EXPECT_EQ(sent(), GetParam().expected) << "click at " << GetParam().x << "," << GetParam().y;
}

INSTANTIATE_TEST_SUITE_P(
    Points, Click610,
    ::testing::Values(
        // In both the corner child (1) and the top strip (6): the corner comes first.
        ClickCase{2, 2, {{event_corner, 0, "mouse record 1 (child)"}}},
        ClickCase{9, 9, {{event_corner, 0, "mouse record 1 (child)"}}},
        ClickCase{30, 2, {{event_top_strip, 0, "mouse record 6 (child)"}}},
        ClickCase{47, 5, {{event_top_strip, 0, "mouse record 6 (child)"}}},
        // Children of the nested parent, boxes relative to it at (20, 12).
        ClickCase{35, 20, {{event_repeat, 0, "mouse record 4 (child)"}}},
        ClickCase{39, 27, {{event_repeat, 0, "mouse record 4 (child)"}}},
        ClickCase{20, 12, function_call(20, 12, MOUSE_LEFTSINGLE, 0)},
        ClickCase{29, 27, function_call(29, 27, MOUSE_LEFTSINGLE, 0)},
        // Inside the outer parent only, or outside the gauge: nothing.
        ClickCase{45, 20, {}}, ClickCase{10, 10, {}}, ClickCase{40, 12, {}}, ClickCase{-1, 2, {}},
        ClickCase{48, 2, {}}, ClickCase{80, 2, {}}, ClickCase{2, 40, {}}));

TEST_F(Mouse610, MouseFunctionGetsGaugeCoordinatesAndCanLookUpVariables) {
    host.set_var(var_mouse_lookup, 77.9);
    session->click(25, 20);
    EXPECT_EQ(sent(), function_call(25, 20, MOUSE_LEFTSINGLE, 77));
    const auto call = std::find_if(host.calls().rbegin(), host.calls().rend(), [](const auto& c) { return c.into_module; });
    ASSERT_NE(call, host.calls().rend());
    EXPECT_EQ(call->service, "mouse_function");
    EXPECT_EQ(std::vector<uint32_t>(call->args.begin(), call->args.end()), (std::vector<uint32_t>{25, 20, MOUSE_LEFTSINGLE}));
}

TEST_F(Mouse610, RightClickReachesNoArea) {
    for (auto [x, y] : {std::pair{2, 2}, {25, 20}, {35, 20}, {30, 2}}) session->click(x, y, bench::MouseButton::right);
    EXPECT_TRUE(sent().empty());
}

TEST_F(Mouse610, DragKeepsGoingToTheAreaWhereThePressStarted) {
    session->press(25, 20);
    session->drag_to(27, 22);
    session->drag_to(35, 20); // over the repeat child: still the function's area
    session->drag_to(60, -5); // outside the gauge
    session->release();
    session->drag_to(26, 21); // not held any more
    std::vector<Sent> expected = function_call(25, 20, MOUSE_LEFTSINGLE, 0);
    for (auto [x, y] : {std::pair{27, 22}, {35, 20}, {60, -5}}) {
        auto step = function_call(x, y, MOUSE_LEFTDRAG, 0);
        expected.insert(expected.end(), step.begin(), step.end());
    }
    EXPECT_EQ(sent(), expected);
}

TEST_F(Mouse610, DragFromAnAreaWithoutTheDragFlagReachesNothing) {
    session->press(35, 20);
    session->drag_to(25, 20);
    session->release();
    EXPECT_EQ(sent(), (std::vector<Sent>{{event_repeat, 0, "mouse record 4 (child)"}}));
}

TEST_F(Mouse610, HeldButtonRepeatsOnAnAreaWithTheRepeatFlag) {
    session->press(35, 20);
    for (int i = 0; i < 3; ++i) session->repeat();
    session->release();
    session->repeat();
    EXPECT_EQ(sent(), std::vector<Sent>(4, {event_repeat, 0, "mouse record 4 (child)"}));
    session->press(25, 20); // the function's area has no repeat flag
    session->repeat();
    EXPECT_EQ(sent(), function_call(25, 20, MOUSE_LEFTSINGLE, 0));
}

struct HoverCase {
    int x, y;
    bool over_child;
    int32_t cursor;
    uint32_t help_id;
};

class Hover610 : public Mouse610, public ::testing::WithParamInterface<HoverCase> {};

TEST_P(Hover610, GivesTheChildsCursorAndTheNearestHelpId) {
    const bench::HoverInfo info = session->hover(GetParam().x, GetParam().y);
    EXPECT_EQ(info.over_child, GetParam().over_child);
    EXPECT_EQ(info.cursor, GetParam().cursor);
    EXPECT_EQ(info.help_id, GetParam().help_id);
}

INSTANTIATE_TEST_SUITE_P(Points, Hover610,
                         ::testing::Values(HoverCase{5, 5, true, CURSOR_HAND, help_outer},
                                           HoverCase{30, 2, true, CURSOR_DOWNARROW, help_outer},
                                           HoverCase{25, 20, true, CURSOR_HAND, help_group},
                                           HoverCase{35, 20, true, CURSOR_UPARROW, help_repeat},
                                           HoverCase{45, 20, false, CURSOR_NONE, help_outer},
                                           HoverCase{60, 60, false, CURSOR_NONE, 0}));

TEST_F(Mouse610, UnregisterStopsDispatchAndRegisterResumesIt) {
    auto* table = reinterpret_cast<MOUSERECT*>(static_cast<uintptr_t>(host.calls().at(5).args.at(0)));
    ASSERT_EQ(host.calls().at(5).service, "mouse_list_register");
    host.services()->mouse_list_unregister(table, session->gauge());
    session->click(2, 2);
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(session->hover(2, 2).over_child);
    host.services()->mouse_list_register(table, session->gauge());
    session->click(2, 2);
    EXPECT_EQ(sent(), (std::vector<Sent>{{event_corner, 0, "mouse record 1 (child)"}}));
    EXPECT_TRUE(host.take_faults().empty());
}

TEST_F(Mouse610, NoDispatchAfterKill) {
    session->kill();
    session->click(2, 2);
    session->press(25, 20);
    session->repeat();
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(session->hover(2, 2).over_child);
}

TEST_F(Mouse610, EventsCarryTheirFrameAndReachTheHandler) {
    std::vector<uint32_t> handled;
    host.on_event([&](const bench::SentEvent& e) {
        handled.push_back(e.event_id);
        host.set_var(var_icon_value, -1.0); // an event rule of the bench
    });
    session->frame();
    session->frame();
    session->click(2, 2);
    ASSERT_EQ(host.events().size(), 1u);
    EXPECT_EQ(host.events()[0].frame, 2u);
    EXPECT_EQ(handled, (std::vector<uint32_t>{event_corner}));
    EXPECT_EQ(host.var(var_icon_value), -1.0);
}

TEST(Mouse700, HostBuildsTheHeaderTableAndDispatchesUntilKill) {
    bench::Host host;
    auto module = load_test_module("Fixture700.gau");
    ASSERT_TRUE(module);
    host.attach(*module);
    bench::GaugeSession session(host, *module, module->gauge());
    session.start();
    host.clear_events();
    session.click(3, 3); // child (1,1,4,4) inside parent (2,2,...)
    session.click(2, 2); // the nested parent, but not its child
    ASSERT_EQ(host.events().size(), 1u);
    EXPECT_EQ(host.events()[0].event_id, event_700_click);
    EXPECT_EQ(host.events()[0].sender, "mouse record 2 (child)");
    const bench::HoverInfo child = session.hover(6, 6);
    EXPECT_TRUE(child.over_child);
    EXPECT_EQ(child.cursor, CURSOR_HAND);
    EXPECT_EQ(child.help_id, help_700); // neither the child nor its parent has one
    EXPECT_EQ(session.hover(7, 7).help_id, help_700);
    EXPECT_FALSE(session.hover(7, 7).over_child);
    session.kill();
    host.clear_events();
    session.click(3, 3);
    EXPECT_TRUE(host.events().empty());
}

} // namespace
} // namespace host_test
