// panel_frame_benchmark PANEL_FILE
//
// What a panel frame costs beside its parts: each gauge of the panel alone
// (a panel of that one gauge, at the size the panel draws it), their sum, and
// the panel of all of them in one host. The panel should cost no more than
// its parts plus composing their drawings onto the background. Timed twice:
// with the inputs unchanged from frame to frame, and with the displays, the
// lever and the switch moved every frame. Prints nanoseconds per frame, the
// median of several runs; checks nothing about the figures.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "bench/host/panel_host.h"
#include "bench/panels/panel_loading.h"
#include "framework/host_ids.h"

namespace {

using Clock = std::chrono::steady_clock;

// Moves what the four gauges show, frame by frame.
void move_inputs(bench::Host& host, uint64_t frame, bool moving) {
    if (!moving) return;
    host.set_var(host_var::spoiler_handle_position, static_cast<double>((frame * 131) % 16384));
    host.set_var(host_var::autothrottle_armed, static_cast<double>(frame % 2));
    host.set_var(host_var::ap_heading_setting, static_cast<double>(frame % 360));
    host.set_var(host_var::ap_airspeed_setting, static_cast<double>(120 + frame % 200));
    host.set_var(host_var::ap_lamp_spd, static_cast<double>((frame / 3) % 2));
}

// Median nanoseconds of one panel frame over seven runs of a fixed time.
double ns_per_frame(bench::Host& host, bench::Panel& panel, bool moving) {
    uint64_t frame = 0;
    for (; frame < 30; ++frame) {
        move_inputs(host, frame, moving);
        panel.frame();
    }
    std::vector<double> runs;
    for (int run = 0; run < 7; ++run) {
        const Clock::time_point start = Clock::now();
        uint64_t frames = 0;
        while (Clock::now() - start < std::chrono::milliseconds(120)) {
            move_inputs(host, frame++, moving);
            panel.frame();
            ++frames;
        }
        runs.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                       static_cast<double>(frames));
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

struct Costs {
    double still = 0;
    double moving = 0;
};

Costs costs_of(bench::Host& host, bench::Panel& panel) {
    panel.start();
    Costs costs{ns_per_frame(host, panel, false), ns_per_frame(host, panel, true)};
    panel.kill();
    return costs;
}

std::vector<std::string> errors;
bench::Frame no_picture(const std::string& path) { throw bench::Error("no background pictures here: " + path); }

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: panel_frame_benchmark PANEL_FILE\n";
        return 2;
    }
    try {
        const std::string file = argv[1];
        std::vector<bench::PlacedGauge> placed; // their module pointers go with the panel's host
        std::vector<std::string> module_paths;
        Costs whole;
        PIXPOINT panel_size{};
        {
            bench::Host host;
            std::optional<bench::panels::LoadedPanel> loaded = bench::panels::load_panel(host, file, no_picture, errors);
            if (!loaded) throw bench::Error(errors.front());
            for (size_t i = 0; i < loaded->panel->gauge_count(); ++i) {
                placed.push_back(loaded->panel->placed(i));
                module_paths.push_back(placed.back().module->path());
            }
            panel_size = {loaded->panel->width(), loaded->panel->height()};
            whole = costs_of(host, *loaded->panel);
        }
        std::printf("%s: %zu gauges, %d x %d panel pixels\n", file.c_str(), placed.size(), panel_size.x, panel_size.y);
        std::printf("%-10s %12s %14s %16s\n", "gauge", "drawn size", "still ns/frame", "moving ns/frame");
        Costs sum;
        for (size_t i = 0; i < placed.size(); ++i) {
            const bench::PlacedGauge& gauge = placed[i];
            // The gauge alone in a host of its own, at the size the panel draws it.
            bench::Host host;
            std::string error;
            std::unique_ptr<bench::Module> module = bench::Module::load(module_paths[i], error);
            if (!module) throw bench::Error(error);
            host.attach(*module);
            bench::Panel alone(host, gauge.drawn_size.x, gauge.drawn_size.y);
            alone.place(*module, module->gauge(gauge.name), {0, 0}, gauge.drawn_size);
            const Costs costs = costs_of(host, alone);
            sum.still += costs.still;
            sum.moving += costs.moving;
            const std::string size = std::to_string(gauge.drawn_size.x) + " x " + std::to_string(gauge.drawn_size.y);
            std::printf("%-10s %12s %14.0f %16.0f\n", gauge.name.c_str(), size.c_str(), costs.still, costs.moving);
        }
        std::printf("%-10s %12s %14.0f %16.0f\n", "sum", "", sum.still, sum.moving);
        std::printf("%-10s %12s %14.0f %16.0f\n", "panel", "", whole.still, whole.moving);
        std::printf("%-10s %12s %14.0f %16.0f   (the panel's frame less the sum of its gauges alone)\n", "composing",
                    "", whole.still - sum.still, whole.moving - sum.moving);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "panel_frame_benchmark: " << error.what() << "\n";
        return 2;
    }
}
