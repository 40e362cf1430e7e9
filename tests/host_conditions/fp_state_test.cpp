// Every result the four modules compute is the same in every floating-point
// state a host may run them in (x87 precision x rounding, SSE rounding x
// flush-to-zero x denormals-are-zero) as in the host's own: the host applies
// the state before each call into the module and restores its own after.
// Each gauge is driven through the edge values its own tests use and a
// seeded sweep, in a fresh load per state; the lines it produces (texts,
// callback results to the bit, events, sound calls) must not differ at all.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "audrel/audrel_control.h"
#include "bench/host/call_conditions.h"
#include "framework/host_ids.h"
#include "bench_process.h"
#include "fp_reporter.h"
#include "loaded_gauge.h"
#include "module_builds.h"

namespace {

using Lines = std::vector<std::string>;
using gauge_test::LoadedGauge;

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_value = std::numeric_limits<double>::infinity();
constexpr double smallest_denormal = std::numeric_limits<double>::denorm_min();
constexpr uint32_t sweep_seed = 20240613;
constexpr int sweep_size = 1500;

std::string bits(double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.17g [%016llX]", value,
                  static_cast<unsigned long long>(std::bit_cast<uint64_t>(value)));
    return text;
}

// The values the gauges' own tests use, with the neighbours of the
// comparisons the modules make.
std::vector<double> edge_values() {
    std::vector<double> values = {
        0.0, -0.0, 0.4, 0.5, 0.99, 1.0, 1.5, 2.5, -0.5, -0.99, -1.0, -2.5, -5.0, 45.7, 359.4, 359.5, 359.9, 360.0,
        1000.0, -999.0, 3500.0, 35000.6, 99999.5, 100000.0, -10000.0, -15.0, -1500.0, 700.0, 8191.5, 16383.0,
        16384.0, 16384.5, 20000.0, 255.0, 17.0, 0.78, 0.785, 0.8, 0.004, 0.005, 0.994, 0.9941, 0.995, 0.999,
        1.05, 1.25, 2.0, 3.5, 4.7, -0.3, 0.9, -0.9, 0.999999999, 1e-300, 1e-310, 1e20, 1e300, -1e300,
        2147483648.0, -2147483648.0, 4294967296.0, -4294967296.0, 4294967297.0, 4294967296.0 + 7.9,
        -4294967295.5, 9007199254740992.0, nan_value, -nan_value, inf_value, -inf_value, smallest_denormal,
        -smallest_denormal, std::numeric_limits<double>::min() / 3, -std::numeric_limits<double>::min() / 7,
    };
    for (double v : {0.994, 17.0, 99.9 / 100.0, 0.5, 2.5, 16384.0, 0.0}) {
        values.push_back(std::nextafter(v, inf_value));
        values.push_back(std::nextafter(v, -inf_value));
    }
    return values;
}

// Seeded: fractions of every size, values just beside halves and whole
// numbers, denormals, and raw bit patterns (NaNs and infinities among them).
std::vector<double> sweep_values() {
    std::mt19937_64 random(sweep_seed);
    std::uniform_real_distribution<double> mach(-0.5, 3.5), wide(-120000.0, 120000.0);
    std::vector<double> values;
    for (int i = 0; i < sweep_size; ++i) {
        const uint64_t word = random();
        switch (i % 6) {
        case 0: values.push_back(mach(random)); break;
        case 1: values.push_back(wide(random)); break;
        case 2: {
            const double half = std::floor(wide(random) / 100.0) / 2.0;
            const int steps = static_cast<int>(word % 7) - 3;
            double v = half;
            for (int s = 0; s < std::abs(steps); ++s) v = std::nextafter(v, steps > 0 ? inf_value : -inf_value);
            values.push_back(v);
            break;
        }
        case 3: values.push_back(std::floor(mach(random) * 1000.0) / 1000.0); break; // three-decimal Mach
        case 4: values.push_back(std::bit_cast<double>(word & 0x800FFFFFFFFFFFFFull)); break; // denormals
        default: values.push_back(std::bit_cast<double>(word)); break;
        }
    }
    return values;
}

std::vector<double> all_values() {
    std::vector<double> values = edge_values();
    const std::vector<double> sweep = sweep_values();
    values.insert(values.end(), sweep.begin(), sweep.end());
    return values;
}

void take_events(bench::Host& host, Lines& lines) {
    for (const bench::SentEvent& e : host.events()) {
        char text[64];
        std::snprintf(text, sizeof text, "event 0x%X value %u", static_cast<unsigned>(e.event_id),
                      static_cast<unsigned>(e.value));
        lines.emplace_back(text);
    }
    host.clear_events();
}

template <class Element>
Element* find_element(bench::GaugeSession& session, GAUGE_ELEMENT_TYPE type, const std::function<bool(Element&)>& is) {
    for (ELEMENT_HEADER* element : session.elements()) {
        if (element->element_type == type && is(*reinterpret_cast<Element*>(element))) {
            return reinterpret_cast<Element*>(element);
        }
    }
    return nullptr;
}

// --- one trace per gauge: everything it computes, one line per result

Lines dravon_trace(LoadedGauge& gauge, const bench::FpControl& /*state*/) {
    Lines lines;
    auto* icon = find_element<ELEMENT_ICON>(*gauge.session, ELEMENT_TYPE_ICON,
                                            [](ELEMENT_ICON& i) { return i.callback != nullptr; });
    for (double v : all_values()) {
        gauge.host.set_var(host_var::autothrottle_armed, v);
        gauge.session->update();
        lines.push_back("armed " + bits(v) + " -> icon " + bits(gauge.session->icon_value(&icon->header)));
    }
    return lines;
}

Lines brenlow_trace(LoadedGauge& gauge, const bench::FpControl& state) {
    Lines lines;
    auto* slider = find_element<ELEMENT_SLIDER>(*gauge.session, ELEMENT_TYPE_SLIDER,
                                                [](ELEMENT_SLIDER& s) { return s.callback_y != nullptr; });
    for (double v : all_values()) {
        gauge.host.set_var(host_var::spoiler_handle_position, v);
        gauge.session->update();
        MODULE_VAR var = slider->source_var_y;
        var.value = v;
        double y = 0.0;
        {
            bench::FpControlScope scope(state); // the test calls the callback itself
            y = slider->callback_y(&var);
        }
        lines.push_back("position " + bits(v) + " -> y " + bits(y) + ", offset " +
                        std::to_string(gauge.session->slider_offset(&slider->header).y));
    }
    std::mt19937 random(sweep_seed);
    std::vector<int> heights;
    for (int y = -300; y <= 530; ++y) heights.push_back(y);
    for (int i = 0; i < sweep_size; ++i) heights.push_back(static_cast<int32_t>(random()));
    for (int y : {INT32_MIN, INT32_MIN + 1, -2000000000, 2000000000, INT32_MAX}) heights.push_back(y);
    gauge.session->press(40, 100);
    take_events(gauge.host, lines);
    for (int y : heights) {
        gauge.session->drag_to(40, y);
        lines.push_back("drag to y " + std::to_string(y));
        take_events(gauge.host, lines);
    }
    gauge.session->release();
    return lines;
}

Lines quellan_trace(LoadedGauge& gauge, const bench::FpControl& state) {
    Lines lines;
    bench::GaugeSession& session = *gauge.session;
    const uint32_t display_vars[] = {host_var::ap_course_setting, host_var::ap_heading_setting,
                                     host_var::ap_mach_setting, host_var::ap_altitude_setting,
                                     host_var::ap_vertical_speed_setting};
    std::vector<ELEMENT_STRING*> displays;
    for (uint32_t id : display_vars) {
        displays.push_back(find_element<ELEMENT_STRING>(session, ELEMENT_TYPE_STRING,
                                                        [id](ELEMENT_STRING& s) { return s.source_var_1.id == id; }));
    }
    const std::vector<double> values = all_values();
    for (const char* mode : {"mach", "airspeed"}) {
        const bool mach = mode[0] == 'm';
        gauge.host.set_var(host_var::ap_lamp_mch, mach ? 1.0 : 0.0);
        gauge.host.set_var(host_var::ap_lamp_spd, mach ? 0.0 : 1.0);
        for (size_t i = 0; i < values.size(); ++i) {
            std::string line = std::string(mode) + ":";
            for (size_t d = 0; d < std::size(display_vars); ++d) {
                const double v = values[(i + d * 7) % values.size()];
                gauge.host.set_var(display_vars[d], v);
                if (d == 2) gauge.host.set_var(host_var::ap_airspeed_setting, v);
            }
            session.update();
            for (ELEMENT_STRING* display : displays) {
                line += " \"" + session.text(&display->header) + "\"";
                double returned = 0.0;
                {
                    bench::FpControlScope scope(state); // the returned value, which the host does not keep
                    returned = display->callback(display->source_var_1.value);
                }
                line += '=';
                line += bits(returned);
            }
            lines.push_back(line);
        }
        // Lamps: lit for every value but an exact zero.
        for (size_t i = 0; i < values.size(); i += 3) {
            gauge.host.set_var(host_var::ap_lamp_ap, values[i]);
            gauge.host.set_var(host_var::ap_fd_gate, values[i]);
            session.update();
            std::string line = "lamp var " + bits(values[i]) + ":";
            for (ELEMENT_HEADER* element : session.elements()) {
                if (element->element_type == ELEMENT_TYPE_ICON) line += (element->image_flags & IMAGE_HIDDEN) ? " -" : " +";
            }
            lines.push_back(line);
            // Every clickable point on a coarse grid once, with the FD gate at this value.
            if (i % 300 != 0) continue;
            for (int y = 1; y < 240; y += 8) {
                for (int x = 1; x < 285; x += 8) session.click(x, y);
            }
            take_events(gauge.host, lines);
        }
    }
    return lines;
}

Lines vostrel_trace(LoadedGauge& gauge, const bench::FpControl& /*state*/) {
    Lines lines;
    const std::vector<double> values = all_values();
    audrel_clear_recorded_calls(); // the record holds a bounded number of calls
    audrel_set_recording(1);
    uint32_t taken = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        std::string line = "requests:";
        for (int k = 0; k < 16; ++k) {
            // Every few frames all requests end, so one-shot slots re-arm.
            const double v = (i % 5 == 4) ? 0.0 : values[(i + k * 11) % values.size()];
            gauge.host.set_var(host_var::sound_request[k], v);
        }
        gauge.session->update();
        for (uint32_t count = audrel_recorded_call_count(); taken < count; ++taken) {
            AudrelCallRecord call{};
            audrel_recorded_call(taken, &call);
            line += " op" + std::to_string(call.operation) + ":" + call.path + ":" + std::to_string(call.repeat);
        }
        lines.push_back(line);
        take_events(gauge.host, lines);
    }
    audrel_set_recording(0);
    return lines;
}

struct GaugeCase {
    std::string name; // "Dravon", "DravonChecked"
    std::string path;
    Lines (*trace)(LoadedGauge&, const bench::FpControl&);
};

// The trace of a fresh load of the module, its code run in `state` (nullopt: the host's own).
Lines trace_in(const GaugeCase& c, const std::optional<bench::FpControl>& state) {
    LoadedGauge gauge(c.path);
    bench::set_module_fp_control(gauge.host, state);
    Lines lines = c.trace(gauge, state.value_or(bench::current_fp_control()));
    for (const std::string& fault : gauge.host.take_faults()) lines.push_back("fault: " + fault);
    return lines;
}

class FloatingPointStates : public ::testing::TestWithParam<GaugeCase> {};

TEST_P(FloatingPointStates, EveryResultIsTheSameAsInTheHostsOwnState) {
    const Lines reference = trace_in(GetParam(), std::nullopt);
    ASSERT_GT(reference.size(), 1000u);
    const bench::FpControl own = bench::current_fp_control();
    int differing_states = 0;
    for (const bench::FpControl& state : bench::fp_control_table(own)) {
        const Lines lines = trace_in(GetParam(), state);
        EXPECT_EQ(bench::current_fp_control(), own) << "the host's own state after the run in " << state.describe();
        if (lines == reference) continue;
        if (++differing_states > 4) continue; // the first few tell the story
        size_t differences = 0, first = 0;
        for (size_t i = 0; i < std::max(lines.size(), reference.size()); ++i) {
            const bool same = i < lines.size() && i < reference.size() && lines[i] == reference[i];
            if (!same && differences++ == 0) first = i;
        }
        ADD_FAILURE() << GetParam().name << " in " << state.describe() << ": " << differences
                      << " lines differ; the first, line " << first << ":\n  own state: "
                      << (first < reference.size() ? reference[first] : "(none)")
                      << "\n  this state: " << (first < lines.size() ? lines[first] : "(none)");
    }
    EXPECT_EQ(differing_states, 0) << "states of " << bench::fp_control_table(own).size() << " in which "
                                   << GetParam().name << " computed something else";
}

// Every kind of call the host makes into a module runs in the state the
// bench asked for, or in the host's own when it asked for none: FpReporter
// sends, from each of its entry points, the state that entry point found.
const char* call_name(fp_reporter::Call call) {
    using fp_reporter::Call;
    switch (call) {
    case Call::query: return "the query routine";
    case Call::install: return "the install routine";
    case Call::initialize: return "the initialize routine";
    case Call::update: return "the update routine";
    case Call::generate: return "the generate routine";
    case Call::draw: return "the draw routine";
    case Call::kill: return "the kill routine";
    case Call::element_callback: return "the icon's callback (during update)";
    case Call::mouse_function: return "the mouse function";
    case Call::gauge_callback: return "the gauge callback";
    }
    return "an unknown call";
}

std::string words(const bench::FpControl& state) {
    char text[96];
    std::snprintf(text, sizeof text, "%s (x87 control word 0x%04X, MXCSR 0x%04X)", state.describe().c_str(),
                  static_cast<unsigned>(state.x87_control), static_cast<unsigned>(state.mxcsr));
    return text;
}

TEST(FloatingPointStateOfEveryCall, IsTheStateTheHostWasAskedFor) {
    const bench::FpControl own = bench::current_fp_control();
    std::vector<std::optional<bench::FpControl>> states = {std::nullopt};
    for (const bench::FpControl& state : bench::fp_control_table(own)) states.emplace_back(state);
    int wrong = 0;
    for (const std::optional<bench::FpControl>& state : states) {
        const bench::FpControl expected = state.value_or(own);
        LoadedGauge gauge;
        gauge.load(FPREPORTER_MODULE_PATH);
        ASSERT_NE(gauge.session, nullptr);
        bench::set_module_fp_control(gauge.host, state);
        gauge.session->start();
        gauge.session->frame();
        gauge.session->click(fp_reporter::mouse_x, fp_reporter::mouse_y);
        gauge.session->kill();
        std::map<uint32_t, int> calls;
        for (const bench::SentEvent& event : gauge.host.events()) {
            const uint32_t kind = event.event_id - fp_reporter::first_event;
            if (kind >= fp_reporter::call_count) continue;
            ++calls[kind];
            const bench::FpControl found{.x87_control = fp_reporter::reported_x87(event.value),
                                         .mxcsr = fp_reporter::reported_mxcsr(event.value)};
            if (found != expected && ++wrong <= 8) {
                ADD_FAILURE() << call_name(static_cast<fp_reporter::Call>(kind)) << " ran in " << words(found)
                              << "; the host was asked to run module code in " << words(expected);
            }
        }
        for (uint32_t kind = 0; kind < fp_reporter::call_count; ++kind) {
            EXPECT_GT(calls[kind], 0) << call_name(static_cast<fp_reporter::Call>(kind)) << " was never called";
        }
        EXPECT_EQ(gauge.host.take_faults(), std::vector<std::string>{});
        EXPECT_EQ(bench::current_fp_control(), own) << "the host's own state after the run in " << words(expected);
        if (HasFailure()) break; // one state tells the story
    }
    EXPECT_EQ(wrong, 0) << "calls that ran in another state than the one asked for";
}

// A module that leaves the state changed is a fault of its code, named in
// one sentence, and the host has its own state back.
TEST(FloatingPointChange, IsReportedByStressAsAViolationNamingTheCallback) {
    const std::string dir = std::string(RELOCATION_WORK_DIR) + "/fp_changer";
    std::filesystem::create_directories(dir);
    const gauge_test::BenchRun run =
        gauge_test::run_gaugebench({"stress", FPCHANGER_MODULE_PATH, "--frames", "20", "--seed", "1"}, dir);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 1u) << run.out << run.err;
    EXPECT_NE(run.out.find("violation: frame 1, update: the host met a fault: the callback of element 1 (icon, "
                           "resource 102) of gauge \"FpChanger\" changed the floating-point state (MXCSR 0x1F80 "
                           "to 0x9F80) and did not put it back; a module must leave the x87 control word and MXCSR "
                           "as it found them"),
              std::string::npos)
        << run.out;
}

TEST(FloatingPointChange, LeavesTheHostsOwnStateInPlace) {
    const bench::FpControl own = bench::current_fp_control();
    LoadedGauge gauge(FPCHANGER_MODULE_PATH);
    EXPECT_THROW(gauge.session->update(), bench::Error);
    EXPECT_EQ(bench::current_fp_control(), own);
}

// Every build of the four modules that the tree makes (release, and checked
// when GAUGE_CHECKED_BUILD is on), each with its gauge's trace.
std::vector<GaugeCase> gauge_cases() {
    const std::pair<const char*, Lines (*)(LoadedGauge&, const bench::FpControl&)> traces[] = {
        {"Dravon", dravon_trace}, {"Brenlow", brenlow_trace}, {"Quellan", quellan_trace}, {"Vostrel", vostrel_trace}};
    std::vector<GaugeCase> cases;
    for (const auto& [module, trace] : traces) {
        for (const gauge_test::ModuleBuild& build : gauge_test::builds_of(module)) {
            cases.push_back({gauge_test::label(build), build.path, trace});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Modules, FloatingPointStates, ::testing::ValuesIn(gauge_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
