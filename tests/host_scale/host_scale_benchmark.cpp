// host_scale_benchmark DIST_DIR WORK_DIR
//
// What a host frame costs as the panel grows: one gauge alone, the four
// gauges side by side, and fifty gauges in a grid. A gauge is placed once per
// panel, so the fifty are copies of the Quellan, Brenlow and Dravon modules,
// each loaded from a file of its own in WORK_DIR. Each panel is timed twice:
// with every variable the same from frame to frame (what a parked aircraft
// shows) and with every display, lamp, lever and switch variable changed in
// every frame (every text new). Prints whole panel frames per second and
// nanoseconds per panel pixel; checks nothing about the figures.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/host/gauge_host.h"
#include "bench/host/panel_host.h"
#include "framework/host_ids.h"

namespace {

constexpr double seconds_per_run = 0.15;
constexpr int runs = 5;

double seconds_now() {
    static const double ticks_per_second = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / ticks_per_second;
}

// The variables the four gauges read, moved to new values: settings step,
// lamps and the switch toggle, the lever travels.
void change_inputs(bench::Host& host, uint64_t frame) {
    host.set_var(host_var::ap_course_setting, static_cast<double>(frame % 360));
    host.set_var(host_var::ap_heading_setting, static_cast<double>((frame * 7) % 360));
    host.set_var(host_var::ap_airspeed_setting, 100.0 + static_cast<double>(frame % 300));
    host.set_var(host_var::ap_altitude_setting, static_cast<double>((frame * 100) % 45000));
    host.set_var(host_var::ap_vertical_speed_setting, static_cast<double>(frame % 80) * 100.0 - 4000.0);
    const double lit = (frame & 1) != 0 ? 1.0 : 0.0;
    for (uint32_t lamp : {host_var::ap_lamp_ap, host_var::ap_lamp_app, host_var::ap_lamp_nav, host_var::ap_lamp_hdg,
                          host_var::ap_lamp_fd, host_var::ap_lamp_yd, host_var::ap_lamp_bc, host_var::ap_lamp_alt}) {
        host.set_var(lamp, lit);
    }
    host.set_var(host_var::spoiler_handle_position, static_cast<double>((frame * 97) % 16384));
    host.set_var(host_var::autothrottle_armed, lit);
}

struct Figures {
    double frames_per_second = 0;
    double ns_per_pixel = 0;
};

// Median of `runs` timed runs of whole panel frames.
Figures time_frames(bench::Panel& panel, bench::Host& host, bool changing) {
    uint64_t frame = 0;
    auto one = [&] {
        if (changing) change_inputs(host, frame);
        panel.frame();
        ++frame;
    };
    for (int i = 0; i < 20; ++i) one(); // warm: fonts, surfaces, caches
    std::vector<double> seconds_per_frame;
    for (int r = 0; r < runs; ++r) {
        const double start = seconds_now();
        uint64_t count = 0;
        double now = start;
        while (now - start < seconds_per_run) {
            for (int i = 0; i < 16; ++i) one();
            count += 16;
            now = seconds_now();
        }
        seconds_per_frame.push_back((now - start) / static_cast<double>(count));
    }
    std::sort(seconds_per_frame.begin(), seconds_per_frame.end());
    const double median = seconds_per_frame[runs / 2];
    const double pixels = static_cast<double>(panel.width()) * panel.height();
    return {1.0 / median, median * 1e9 / pixels};
}

struct Loaded {
    std::vector<std::unique_ptr<bench::Module>> modules;
    bench::Module& load(bench::Host& host, const std::string& path) {
        std::string error;
        modules.push_back(bench::Module::load(path, error));
        if (!modules.back()) throw bench::Error(error);
        host.attach(*modules.back());
        return *modules.back();
    }
};

void report(const char* name, const bench::Panel& panel, size_t gauges, const Figures& still, const Figures& moving) {
    std::printf("%-28s %6zu %5d x %-5d %9.0f %11.2f %9.0f %11.2f\n", name, gauges, panel.width(), panel.height(),
                still.frames_per_second, still.ns_per_pixel, moving.frames_per_second, moving.ns_per_pixel);
}

void measure(const char* name, bench::Host& host, bench::Panel& panel) {
    panel.start();
    const Figures still = time_frames(panel, host, false);
    const Figures moving = time_frames(panel, host, true);
    report(name, panel, panel.gauge_count(), still, moving);
    panel.kill();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[1]) == "--help") {
        std::printf("usage: host_scale_benchmark DIST_DIR WORK_DIR\n"
                    "Times whole panel frames for one gauge, the four gauges and fifty gauge copies (made in\n"
                    "WORK_DIR) with inputs unchanged and changed every frame; prints frames/s and ns per pixel.\n");
        return argc == 2 ? 0 : 2;
    }
    const std::string dist = argv[1];
    const std::filesystem::path work = argv[2];
    try {
        bench::Host host;
        Loaded loaded;
        bench::Module& quellan = loaded.load(host, dist + "/Quellan.gau");
        bench::Module& brenlow = loaded.load(host, dist + "/Brenlow.gau");
        bench::Module& dravon = loaded.load(host, dist + "/Dravon.gau");
        bench::Module& vostrel = loaded.load(host, dist + "/Vostrel.gau");

        std::printf("%-28s %6s %13s %9s %11s %9s %11s\n", "panel", "gauges", "pixels", "still f/s", "still ns/px",
                    "moving f/s", "moving ns/px");
        for (bench::Module* one : {&brenlow, &quellan}) {
            auto alone = bench::Panel::of_one(host, *one, one->gauge());
            measure((std::string("one gauge: ") + one->gauge()->gauge_name).c_str(), host, *alone);
        }
        {
            bench::Panel four(host, 500, 245);
            four.place(quellan, quellan.gauge(), {0, 0});
            four.place(brenlow, brenlow.gauge(), {290, 0});
            four.place(dravon, dravon.gauge(), {377, 0});
            four.place(vostrel, vostrel.gauge(), {460, 0});
            measure("four gauges", host, four);
        }
        {
            const char* sources[] = {"Quellan", "Brenlow", "Dravon"};
            constexpr int columns = 10;
            constexpr int count = 50;
            bench::Panel fifty(host, columns * 290, (count / columns) * 245);
            for (int i = 0; i < count; ++i) {
                const std::string source = sources[i % 3];
                const std::filesystem::path copy = work / (source + "_" + std::to_string(i) + ".gau");
                // Removed first: MinGW's copy_file refuses to overwrite under Wine.
                std::filesystem::remove(copy);
                std::filesystem::copy_file(std::filesystem::path(dist) / (source + ".gau"), copy);
                bench::Module& m = loaded.load(host, copy.string());
                fifty.place(m, m.gauge(), {(i % columns) * 290, (i / columns) * 245});
            }
            measure("fifty gauges", host, fifty);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "host_scale_benchmark: %s\n", e.what());
        return 1;
    }
    return 0;
}
