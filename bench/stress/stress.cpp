#include "bench/stress/stress.h"

#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>

#include "bench/cli/command_line.h"
#include "bench/cli/commands.h"
#include "bench/cli/gauge_loading.h"
#include "bench/cli/values.h"
#include "bench/host/crash_guard.h"
#include "bench/stress/stress_run.h"

namespace bench::stress {
namespace {

constexpr int32_t default_frames = 10000;
constexpr int32_t max_frames = 100000000;

const std::vector<gaugebench::OptionForm> stress_options = {{"--frames", true}, {"--seed", true}, {"--gauge", true}};

struct StressRequest {
    std::string module;
    std::string gauge;
    int32_t frames = default_frames;
    uint32_t seed = 0;
};

int unusable(const std::string& message) {
    std::cerr << "gaugebench: " << message << "\n";
    return gaugebench::exit_unusable;
}

uint32_t clock_seed() {
    return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

std::optional<StressRequest> read_request(const std::vector<std::string>& args, std::string& error) {
    std::optional<gaugebench::CommandLine> line = gaugebench::parse_command_line(args, stress_options, error);
    if (!line) return std::nullopt;
    if (line->positional.size() != 1) {
        error = "stress takes one module file";
        return std::nullopt;
    }
    StressRequest request;
    request.module = line->positional[0];
    request.gauge = line->value("--gauge");
    auto frames = gaugebench::parse_int(line->value("--frames", std::to_string(default_frames)), 1, max_frames);
    if (!frames) {
        error = "--frames takes a whole number from 1 to " + std::to_string(max_frames) + ", not '" +
                line->value("--frames") + "'";
        return std::nullopt;
    }
    request.frames = *frames;
    if (line->has("--seed")) {
        auto seed = gaugebench::parse_id(line->value("--seed"));
        if (!seed) {
            error = "--seed takes a whole number from 0 to 0xFFFFFFFF, not '" + line->value("--seed") + "'";
            return std::nullopt;
        }
        request.seed = *seed;
    } else {
        request.seed = clock_seed();
    }
    return request;
}

std::string replay_line(const StressRequest& request) {
    std::string line = "replay: gaugebench stress " + request.module + " --frames " + std::to_string(request.frames) +
                       " --seed " + std::to_string(request.seed);
    if (!request.gauge.empty()) line += " --gauge \"" + request.gauge + "\"";
    return line;
}

std::string summary(const StressFigures& f, const StressRequest& request) {
    std::ostringstream text;
    const double rate = f.seconds > 0.0 ? static_cast<double>(f.frames) / f.seconds : 0.0;
    text.setf(std::ios::fixed);
    text.precision(1);
    text << "stress: " << f.frames << " frames, " << f.calls << " calls, " << f.checks << " checks, " << f.violations
         << " violation" << (f.violations == 1 ? "" : "s") << "; " << f.events << " events, " << f.kill_install_cycles
         << " kill-and-install cycles, " << f.variables << " variables fed; " << f.seconds << " s, " << rate
         << " frames/s\n"
         << replay_line(request);
    return text.str();
}

int stress(const StressRequest& request) {
    std::string error;
    gaugebench::LoadedGauge loaded = gaugebench::load_gauge(request.module, request.gauge, error);
    if (!loaded.module) return unusable(error);
    Host host;
    host.attach(*loaded.module);
    std::cout << "stress " << request.module << ": gauge \"" << loaded.gauge_name << "\", seed " << request.seed
              << ", " << request.frames << " frames" << std::endl;

    std::unique_ptr<StressRun> run;
    CrashGuard guard(
        *loaded.module, [&] { return run ? run->where() : std::string("the start of the run"); },
        [&] { return run ? summary(run->figures(), request) : replay_line(request); });
    run = std::make_unique<StressRun>(host, *loaded.module, *loaded.gauge, request.seed, std::cout, guard);
    if (!run->run(static_cast<uint64_t>(request.frames), error)) return unusable(error);
    const StressFigures figures = run->figures();
    std::cout << summary(figures, request) << std::endl;
    return figures.violations == 0 ? gaugebench::exit_passed : gaugebench::exit_failed;
}

} // namespace

std::string stress_usage() {
    return "  gaugebench stress MODULE.gau [--frames N] [--seed S] [--gauge NAME]\n"
           "      drive the gauge through N frames (default 10000) of hostile values, mouse actions,\n"
           "      failures and kill-and-install cycles, checking every call; S replays a run\n";
}

} // namespace bench::stress

int run_stress(int argc, char** argv) {
    using namespace bench::stress;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    std::optional<StressRequest> request = read_request(args, error);
    if (!request) return unusable(error + "\nusage:\n" + stress_usage());
    try {
        return stress(*request);
    } catch (const bench::Error& fault) {
        return unusable(fault.what());
    }
}
