// The built Vostrel.gau loaded in the substitute host, with the real
// Audrel.dll recording every sound call. Each test loads the module afresh,
// so its module-wide state starts at zero as after a real load, and runs on
// each build of the module (gauge_test::builds_of("Vostrel")).
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "audrel/audrel_control.h"
#include "bench/host/gauge_host.h"
#include "loaded_gauge.h"
#include "module_builds.h"

namespace vostrel_test {

// A path that the build wrote in Unix form, as Windows under Wine sees it.
inline std::string windows_path(std::string path) {
    if (!path.empty() && path.front() == '/') path = "Z:" + path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// The slot's sound path as the gauge hands it to Audrel.
inline std::string slot_path(int k) { return "Sound\\kvt" + std::to_string(k) + ".wav"; }

// Slot request variables 1 to 16 and the events that follow starts.
constexpr uint32_t request_var[17] = {0,   400, 399, 439, 438, 478, 477, 517, 516,
                                      470, 509, 805, 613, 584, 594, 670, 689};

// One line per sound call and per event, in the order they happened:
// "load kvt3 -> 1", "play kvt3 repeat 0 -> 1", "stop kvt15", "free kvt3",
// "event 0x10187". Calls are taken from Audrel's record whenever the host
// sends an event and when the test asks for the lines.
class Timeline {
public:
    void sync_calls() {
        for (uint32_t count = audrel_recorded_call_count(); taken_ < count; ++taken_) {
            AudrelCallRecord call{};
            audrel_recorded_call(taken_, &call);
            lines_.push_back(describe(call));
            calls_.push_back(call);
        }
    }
    void add_event(uint32_t event_id, uint32_t value) {
        sync_calls();
        char text[48];
        std::snprintf(text, sizeof text, value == 0 ? "event 0x%lX" : "event 0x%lX value %lu",
                      static_cast<unsigned long>(event_id), static_cast<unsigned long>(value));
        lines_.emplace_back(text);
    }
    // The lines since the last call of take().
    std::vector<std::string> take() {
        sync_calls();
        std::vector<std::string> lines(lines_.begin() + static_cast<std::ptrdiff_t>(given_), lines_.end());
        given_ = lines_.size();
        return lines;
    }
    const std::vector<AudrelCallRecord>& calls() {
        sync_calls();
        return calls_;
    }

private:
    static std::string slot_name(const char* path) {
        std::string text = path;
        if (text.rfind("Sound\\", 0) == 0) text.erase(0, 6);
        if (text.size() > 4 && text.compare(text.size() - 4, 4, ".wav") == 0) text.resize(text.size() - 4);
        return text.empty() ? "(no sound)" : text;
    }
    static std::string describe(const AudrelCallRecord& call) {
        std::string name = slot_name(call.path);
        std::string result = " -> " + std::to_string(call.result);
        switch (call.operation) {
        case AUDREL_OP_LOAD: return "load " + name + result;
        case AUDREL_OP_PLAY: return "play " + name + " repeat " + std::to_string(call.repeat) + result;
        case AUDREL_OP_STOP: return "stop " + name;
        default: return "free " + name;
        }
    }

    uint32_t taken_ = 0;
    size_t given_ = 0;
    std::vector<std::string> lines_;
    std::vector<AudrelCallRecord> calls_;
};

using Lines = std::vector<std::string>;

// The module loaded and attached, the session made but not started; every
// sound call and event is taken into the timeline.
class VostrelTest : public testing::TestWithParam<gauge_test::ModuleBuild>, protected gauge_test::LoadedGauge {
protected:
    void SetUp() override {
        audrel_reset();
        audrel_set_recording(1);
        ASSERT_NO_FATAL_FAILURE(load(GetParam().path, "Ombrev"));
        host.on_event([this](const bench::SentEvent& event) { timeline_.add_event(event.event_id, event.value); });
        gauge_ = session->gauge();
    }

    void TearDown() override {
        session.reset();
        module.reset();
        audrel_reset();
    }

    // The module under test, as a Windows path.
    std::string vostrel_path() const { return windows_path(GetParam().path); }

    // query, install, initialize; the lines of install are dropped.
    void start() {
        session->start();
        timeline_.take();
    }
    // One frame with the given request variables set (others keep their values).
    Lines frame(std::initializer_list<std::pair<int, double>> requests = {}) {
        for (auto [slot, value] : requests) host.set_var(request_var[slot], value);
        session->frame();
        return timeline_.take();
    }
    void set_request(int slot, double value) { host.set_var(request_var[slot], value); }

    GAUGEHDR* gauge_ = nullptr;
    Timeline timeline_;
};

} // namespace vostrel_test
