// Install, kill, the reload on a failed play, and the service codes that do
// nothing, on the built module.
#include <fstream>

#include "tests/vostrel/vostrel_fixture.h"

using namespace vostrel_test;

namespace {

Lines all_slots(const char* operation, const char* suffix) {
    Lines lines;
    for (int k = 1; k <= 16; ++k) lines.push_back(std::string(operation) + " kvt" + std::to_string(k) + suffix);
    return lines;
}

} // namespace

TEST_P(VostrelTest, InstallLoadsTheSixteenSlotsInOrderWithTheirPaths) {
    session->query();
    EXPECT_TRUE(timeline_.take().empty());
    session->install();
    EXPECT_EQ(timeline_.take(), all_slots("load", " -> 1"));
    const auto& calls = timeline_.calls();
    ASSERT_EQ(calls.size(), 16u);
    for (int k = 1; k <= 16; ++k) {
        EXPECT_STREQ(calls[k - 1].path, slot_path(k).c_str());
        EXPECT_NE(calls[k - 1].handle, 0u);
        for (int j = 1; j < k; ++j) EXPECT_NE(calls[k - 1].handle_word_address, calls[j - 1].handle_word_address);
    }
    EXPECT_TRUE(host.events().empty());
}

TEST_P(VostrelTest, KillFreesTheSixteenSlotsInOrderThroughTheWordsThatInstallFilled) {
    audrel_fail_loads("Sound\\kvt5.wav", 1);
    start();
    std::vector<AudrelCallRecord> loads = timeline_.calls();
    session->kill();
    Lines expected = all_slots("free", "");
    expected[4] = "free (no sound)"; // slot 5's load failed: freed all the same
    EXPECT_EQ(timeline_.take(), expected);
    const auto& calls = timeline_.calls();
    ASSERT_EQ(calls.size(), 32u);
    for (int k = 1; k <= 16; ++k) {
        EXPECT_EQ(calls[15 + k].operation, AUDREL_OP_FREE);
        EXPECT_EQ(calls[15 + k].handle_word_address, loads[k - 1].handle_word_address) << "slot " << k;
    }
    EXPECT_EQ(audrel_playing_count(), 0u);
}

TEST_P(VostrelTest, AnInstallAfterAKillLoadsEverySlotAfresh) {
    audrel_fail_loads("Sound\\kvt5.wav", 1);
    start();
    session->kill();
    timeline_.take();
    session->start();
    EXPECT_EQ(timeline_.take(), all_slots("load", " -> 1"));
    // Slot 5 is loaded now: once armed, its request plays it.
    frame({{5, 1}});
    EXPECT_EQ(frame(), (Lines{"play kvt5 repeat 0 -> 1", "event 0x10193"}));
}

TEST_P(VostrelTest, AFailedPlayReloadsTheSlotOnceAndPlaysAgain) {
    start();
    audrel_fail_plays("Sound\\kvt13.wav", 1);
    EXPECT_EQ(frame({{13, 1}}), (Lines{"event 0x10187", "play kvt13 repeat 0 -> 0", "load kvt13 -> 1",
                                       "play kvt13 repeat 0 -> 1", "event 0x1030B"}));
    const auto& calls = timeline_.calls();
    EXPECT_EQ(calls[calls.size() - 2].handle, calls.back().handle); // the reloaded handle is played
}

TEST_P(VostrelTest, TheSecondPlayAfterAReloadIsNotRetried) {
    start();
    audrel_fail_plays("Sound\\kvt14.wav", 2);
    EXPECT_EQ(frame({{14, 1}}), (Lines{"event 0x10187", "play kvt14 repeat 0 -> 0", "load kvt14 -> 1",
                                       "play kvt14 repeat 0 -> 0", "event 0x1030C"}));
    EXPECT_EQ(frame(), (Lines{"play kvt14 repeat 0 -> 1", "event 0x1030C"}));
}

TEST_P(VostrelTest, ARepeatingSlotIsReloadedWithTheSameRepeatFlag) {
    start();
    audrel_fail_plays("Sound\\kvt16.wav", 1);
    EXPECT_EQ(frame({{16, 1}}), (Lines{"event 0x10187", "play kvt16 repeat 1 -> 0", "load kvt16 -> 1",
                                       "play kvt16 repeat 1 -> 1"}));
}

TEST_P(VostrelTest, AFailedReloadSilencesTheSlotUntilTheNextInstall) {
    start();
    audrel_fail_plays("Sound\\kvt13.wav", 1);
    audrel_fail_loads("Sound\\kvt13.wav", 1);
    EXPECT_EQ(frame({{13, 1}}), (Lines{"event 0x10187", "play kvt13 repeat 0 -> 0", "load kvt13 -> 0",
                                       "event 0x1030B"}));
    EXPECT_EQ(frame(), (Lines{"event 0x1030B"}));
    EXPECT_EQ(frame(), (Lines{"event 0x1030B"}));
    session->kill();
    session->start();
    timeline_.take();
    EXPECT_EQ(frame(), (Lines{"play kvt13 repeat 0 -> 1", "event 0x1030B"}));
}

// Before a play any non-zero load status counts as loaded; right after a
// reload only exactly 1 leads to the second play.
TEST_P(VostrelTest, AReloadResultOtherThanOneSkipsThePlayButKeepsTheSlotEligible) {
    start();
    audrel_fail_plays("Sound\\kvt13.wav", 1);
    audrel_set_load_result("Sound\\kvt13.wav", 2, 1);
    EXPECT_EQ(frame({{13, 1}}), (Lines{"event 0x10187", "play kvt13 repeat 0 -> 0", "load kvt13 -> 2",
                                       "event 0x1030B"}));
    EXPECT_EQ(frame(), (Lines{"play kvt13 repeat 0 -> 1", "event 0x1030B"}));
}

TEST_P(VostrelTest, AnInstallResultOtherThanOneStillCountsAsLoaded) {
    audrel_set_load_result("Sound\\kvt13.wav", -3, 1);
    start();
    EXPECT_EQ(frame({{13, 1}}), (Lines{"event 0x10187", "play kvt13 repeat 0 -> 1", "event 0x1030B"}));
}

TEST_P(VostrelTest, ASlotWhoseFileWasMissingAtInstallStaysSilentUntilTheNextInstall) {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    std::string folder = std::string(base) + "vostrel_sounds_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA((folder + "\\Sound").c_str(), nullptr);
    std::string shipped = vostrel_path();
    shipped.resize(shipped.find_last_of('\\'));
    for (int k = 1; k <= 16; ++k) {
        if (k == 5) continue;
        std::string name = "\\Sound\\kvt" + std::to_string(k) + ".wav";
        ASSERT_TRUE(CopyFileA((shipped + name).c_str(), (folder + name).c_str(), FALSE)) << name;
    }
    ASSERT_EQ(audrel_set_sound_folder(folder.c_str()), 1);

    session->start();
    Lines install = timeline_.take();
    ASSERT_EQ(install.size(), 16u);
    EXPECT_EQ(install[4], "load kvt5 -> 0");
    std::string kvt5 = "\\Sound\\kvt5.wav";
    ASSERT_TRUE(CopyFileA((shipped + kvt5).c_str(), (folder + kvt5).c_str(), FALSE));
    EXPECT_EQ(frame({{5, 1}}), (Lines{"event 0x10187"}));
    EXPECT_EQ(frame(), (Lines{"event 0x10193"}));
    EXPECT_EQ(frame(), (Lines{"event 0x10193"}));
    session->kill();
    session->start();
    EXPECT_EQ(timeline_.take()[4 + 16], "load kvt5 -> 1");
    EXPECT_EQ(frame(), (Lines{"play kvt5 repeat 0 -> 1", "event 0x10193"}));

    for (int k = 1; k <= 16; ++k) DeleteFileA((folder + "\\Sound\\kvt" + std::to_string(k) + ".wav").c_str());
    RemoveDirectoryA((folder + "\\Sound").c_str());
    RemoveDirectoryA(folder.c_str());
}

TEST_P(VostrelTest, ServiceCodesOtherThanInstallUpdateAndKillDoNothing) {
    start();
    for (int k = 1; k <= 16; ++k) set_request(k, 1.0);
    host.record_calls(true);
    for (int32_t code : {0, 1, 3, 4, 5, 7, 8, 9, 10, 11, 13, 14, 100, -1, -2, INT32_MIN, INT32_MAX}) {
        gauge_->gauge_callback(nullptr, code, 0xFFFFFFFFu);
        gauge_->gauge_callback(gauge_, code, 0);
    }
    EXPECT_TRUE(timeline_.take().empty());
    EXPECT_TRUE(host.events().empty());
    for (const bench::ServiceCall& call : host.calls())
        EXPECT_TRUE(call.into_module) << "service " << call.service << " was called";
}

TEST_P(VostrelTest, TheGaugeCallbackIgnoresItsHeaderAndExtraArguments) {
    start();
    gauge_->gauge_callback(nullptr, PANEL_SERVICE_PRE_UPDATE, 0xDEADBEEF);
    EXPECT_EQ(timeline_.take(), (Lines{"event 0x10187"}));
    gauge_->gauge_callback(reinterpret_cast<GAUGEHDR*>(0x10), PANEL_SERVICE_PRE_KILL, 7);
    EXPECT_EQ(timeline_.take().size(), 16u);
}

TEST_P(VostrelTest, ClicksAnywhereInTheMouseAreaDoNothing) {
    start();
    for (int k = 1; k <= 16; ++k) set_request(k, 1.0);
    host.record_calls(true);
    const MOUSERECT& child = gauge_->mouse_rect[1];
    ASSERT_NE(child.mouse_function, nullptr);
    for (PIXPOINT point : {PIXPOINT{0, 0}, PIXPOINT{28, 28}, PIXPOINT{42, 72}, PIXPOINT{20, 60}})
        EXPECT_EQ(child.mouse_function(&point, MOUSE_LEFTSINGLE), 0);
    session->click(0, 0);
    session->click(28, 28);
    EXPECT_TRUE(host.events().empty());
    EXPECT_TRUE(timeline_.take().empty());
    for (const bench::ServiceCall& call : host.calls())
        EXPECT_TRUE(call.into_module) << "service " << call.service << " was called";
}
