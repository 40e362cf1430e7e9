// The trigger logic on the built module: which updates start and stop which
// slots, and which events follow, in order.
#include <cmath>
#include <limits>

#include "tests/vostrel/vostrel_fixture.h"

using namespace vostrel_test;

namespace {

constexpr const char* first_update_event = "event 0x10187";

} // namespace

TEST_P(VostrelTest, TheFirstUpdateSendsItsEventAndOnlyArmsASlot) {
    start();
    EXPECT_EQ(frame({{1, 1}}), (Lines{first_update_event}));
    EXPECT_EQ(frame(), (Lines{"play kvt1 repeat 0 -> 1", "event 0x10187"}));
}

TEST_P(VostrelTest, TheFirstUpdateEventIsSentOnceAlsoWithoutRequests) {
    start();
    EXPECT_EQ(frame(), (Lines{first_update_event}));
    EXPECT_EQ(frame(), Lines{});
    EXPECT_EQ(frame(), Lines{});
}

TEST_P(VostrelTest, AOneShotSlotStartsInTheFirstUpdate) {
    start();
    EXPECT_EQ(frame({{13, 1}}), (Lines{first_update_event, "play kvt13 repeat 0 -> 1", "event 0x1030B"}));
}

TEST_P(VostrelTest, ASingleRequestOnlyArmsAndTheNextRequestStartsAtOnce) {
    start();
    EXPECT_EQ(frame({{3, 1}}), (Lines{first_update_event}));
    EXPECT_EQ(frame({{3, 0}}), Lines{});
    EXPECT_EQ(frame(), Lines{});
    EXPECT_EQ(frame({{3, 1}}), (Lines{"play kvt3 repeat 0 -> 1", "event 0x1018D"}));
}

TEST_P(VostrelTest, EveryArmedOneShotSlotStartsAndSendsItsEventFromTheSecondRequest) {
    const char* events[13] = {nullptr,         "event 0x10187", "event 0x10187", "event 0x1018D", "event 0x1018D",
                              "event 0x10193", "event 0x10193", "event 0x10199", "event 0x10199", "event 0x101B9",
                              "event 0x101BE", "event 0x102F7", "event 0x10310"};
    start();
    frame();
    for (int k = 1; k <= 12; ++k) {
        SCOPED_TRACE("slot " + std::to_string(k));
        EXPECT_EQ(frame({{k, 1}}), Lines{});
        std::string play = "play kvt" + std::to_string(k) + " repeat 0 -> 1";
        EXPECT_EQ(frame(), (Lines{play, events[k]}));
        EXPECT_EQ(frame(), (Lines{play, events[k]}));
        EXPECT_EQ(frame({{k, 0}}), Lines{});
    }
}

TEST_P(VostrelTest, ARequestThatStaysOnStartsTheSlotInEveryUpdate) {
    start();
    EXPECT_EQ(frame({{9, 5}, {14, 5}}), (Lines{first_update_event, "play kvt14 repeat 0 -> 1", "event 0x1030C"}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(frame(), (Lines{"play kvt9 repeat 0 -> 1", "event 0x101B9", "play kvt14 repeat 0 -> 1",
                                  "event 0x1030C"}));
    }
}

TEST_P(VostrelTest, SlotsSharingAnEventStartAndSendItInSlotOrder) {
    start();
    frame({{1, 1}, {2, 1}});
    EXPECT_EQ(frame(), (Lines{"play kvt1 repeat 0 -> 1", "event 0x10187", "play kvt2 repeat 0 -> 1",
                              "event 0x10187"}));
}

TEST_P(VostrelTest, AllSixteenRequestsAreHandledInSlotOrder) {
    start();
    for (int k = 1; k <= 16; ++k) set_request(k, 1);
    frame();
    Lines expected;
    const char* events[15] = {nullptr,         "event 0x10187", "event 0x10187", "event 0x1018D",
                              "event 0x1018D", "event 0x10193", "event 0x10193", "event 0x10199",
                              "event 0x10199", "event 0x101B9", "event 0x101BE", "event 0x102F7",
                              "event 0x10310", "event 0x1030B", "event 0x1030C"};
    for (int k = 1; k <= 14; ++k) {
        expected.push_back("play kvt" + std::to_string(k) + " repeat 0 -> 1");
        expected.push_back(events[k]);
    }
    expected.push_back("play kvt15 repeat 1 -> 1");
    expected.push_back("play kvt16 repeat 1 -> 1");
    EXPECT_EQ(frame(), expected);
}

TEST_P(VostrelTest, RequestValuesAreTruncatedAndTheirLow32BitsDecide) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value;
        bool requests;
    };
    const Case cases[] = {
        {0.0, false},         {-0.0, false},         {0.9, false},        {-0.9, false},
        {0.5, false},         {0.999999999, false},  {1e-300, false},     {nan, false},
        {inf, false},         {-inf, false},         {4294967296.0, false}, {-4294967296.0, false},
        {1e300, false},       {9007199254740992.0, false},
        {1.0, true},          {-1.0, true},          {-2.5, true},        {1e20, true},
        {4294967297.0, true}, {-4294967295.5, true}, {2147483648.0, true}, {1.5, true},
    };
    start();
    frame();
    for (const Case& c : cases) {
        SCOPED_TRACE("value " + std::to_string(c.value));
        Lines lines = frame({{13, c.value}});
        if (c.requests)
            EXPECT_EQ(lines, (Lines{"play kvt13 repeat 0 -> 1", "event 0x1030B"}));
        else
            EXPECT_EQ(lines, Lines{});
    }
}

TEST_P(VostrelTest, ValuesBetweenMinusOneAndOneNeitherArmNorStop) {
    start();
    frame({{4, 0.9}, {15, 1}});
    EXPECT_EQ(frame({{4, -0.9}, {15, 0.9}}), (Lines{"stop kvt15"}));
    EXPECT_EQ(frame({{4, 1}, {15, -0.5}}), (Lines{"stop kvt15"})); // slot 4 only arms now
    EXPECT_EQ(frame({{15, 0}}), (Lines{"play kvt4 repeat 0 -> 1", "event 0x1018D", "stop kvt15"}));
}

TEST_P(VostrelTest, ARepeatingSlotIsStoppedInEveryUpdateAfterItsRequestEnds) {
    start();
    EXPECT_EQ(frame({{15, 1}}), (Lines{first_update_event, "play kvt15 repeat 1 -> 1"}));
    EXPECT_EQ(audrel_playing_count(), 1u);
    EXPECT_EQ(frame({{15, 0}}), (Lines{"stop kvt15"}));
    EXPECT_EQ(audrel_playing_count(), 0u);
    EXPECT_EQ(frame(), (Lines{"stop kvt15"}));
    EXPECT_EQ(frame(), (Lines{"stop kvt15"}));
    EXPECT_EQ(frame({{15, 1}}), (Lines{"play kvt15 repeat 1 -> 1"}));
}

TEST_P(VostrelTest, ARepeatingSlotNeverRequestedIsNeverStopped) {
    start();
    for (int i = 0; i < 3; ++i) frame({{15, i % 2}});
    EXPECT_EQ(frame({{15, 0}}), (Lines{"stop kvt15"}));
    for (const std::string& line : frame()) EXPECT_EQ(line.find("kvt16"), std::string::npos) << line;
    for (const AudrelCallRecord& call : timeline_.calls()) {
        if (call.operation == AUDREL_OP_STOP) {
            EXPECT_STRNE(call.path, "Sound\\kvt16.wav") << "slot 16 was never requested";
        }
    }
}

TEST_P(VostrelTest, ARepeatingSlotIsPlayedWithRepeatInEachUpdateOfItsRequest) {
    start();
    EXPECT_EQ(frame({{16, 1}}), (Lines{first_update_event, "play kvt16 repeat 1 -> 1"}));
    EXPECT_EQ(frame(), (Lines{"play kvt16 repeat 1 -> 1"}));
    EXPECT_EQ(frame(), (Lines{"play kvt16 repeat 1 -> 1"}));
    EXPECT_EQ(audrel_playing_count(), 1u);
}

TEST_P(VostrelTest, AnArmedSlotWhoseLoadFailedStillSendsItsEvent) {
    audrel_fail_loads("Sound\\kvt5.wav", 1);
    audrel_fail_loads("Sound\\kvt13.wav", 1);
    audrel_fail_loads("Sound\\kvt15.wav", 1);
    start();
    EXPECT_EQ(frame({{5, 1}, {13, 1}, {15, 1}}), (Lines{first_update_event, "event 0x1030B"}));
    for (int i = 0; i < 2; ++i) EXPECT_EQ(frame(), (Lines{"event 0x10193", "event 0x1030B"}));
    EXPECT_EQ(frame({{15, 0}}), (Lines{"event 0x10193", "event 0x1030B", "stop (no sound)"}));
}

TEST_P(VostrelTest, KillAndInstallKeepTheTriggerState) {
    start();
    frame({{1, 1}, {15, 1}});
    session->kill();
    session->start();
    timeline_.take();
    // No first-update event again; slot 1 stays armed; slot 15 stays started.
    EXPECT_EQ(frame({{15, 0}}), (Lines{"play kvt1 repeat 0 -> 1", "event 0x10187", "stop kvt15"}));
}

TEST_P(VostrelTest, ReloadingTheModuleStartsTheTriggerStateAfresh) {
    start();
    frame({{1, 1}});
    TearDown();
    SetUp();
    start();
    EXPECT_EQ(frame({{1, 1}}), (Lines{first_update_event}));
}

TEST_P(VostrelTest, AllSixteenVariablesAreReadBeforeAnythingIsSent) {
    start();
    host.record_calls(true);
    frame({{13, 1}});
    std::vector<std::string> services;
    for (const bench::ServiceCall& call : host.calls())
        if (!call.into_module && (call.service == "lookup_var" || call.service == "trigger_key_event"))
            services.emplace_back(call.service);
    ASSERT_EQ(services.size(), 18u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(services[i], "lookup_var");
    EXPECT_EQ(services[16], "trigger_key_event");
    EXPECT_EQ(services[17], "trigger_key_event");
}

TEST_P(VostrelTest, TheVariablesAreLookedUpInSlotOrderAndEventsCarryValueZero) {
    start();
    host.record_calls(true);
    frame({{13, 1}});
    std::vector<uint32_t> ids;
    for (const bench::ServiceCall& call : host.calls()) {
        if (call.into_module) continue;
        if (call.service == "lookup_var") {
            const auto* var = reinterpret_cast<const MODULE_VAR*>(static_cast<uintptr_t>(call.args.at(0)));
            ids.push_back(var->id);
        }
        if (call.service == "trigger_key_event") {
            EXPECT_EQ(call.args.at(1), 0u);
        }
    }
    EXPECT_EQ(ids, std::vector<uint32_t>(request_var + 1, request_var + 17));
    for (const bench::SentEvent& event : host.events()) EXPECT_EQ(event.value, 0u);
}
