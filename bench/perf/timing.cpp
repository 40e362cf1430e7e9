#include "bench/perf/timing.h"

#include <windows.h>

#include <algorithm>

namespace bench::perf {

int64_t ticks_now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

double ticks_per_second() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(frequency.QuadPart);
}

Spread spread_of(std::vector<double> figures) {
    if (figures.empty()) return {};
    std::sort(figures.begin(), figures.end());
    const size_t middle = figures.size() / 2;
    const double median =
        figures.size() % 2 == 1 ? figures[middle] : (figures[middle - 1] + figures[middle]) / 2.0;
    return {figures.front(), median, figures.back()};
}

uint32_t calls_per_run(const TimedRun& run, double min_seconds, uint32_t max_calls) {
    const double min_ticks = min_seconds * ticks_per_second();
    uint32_t n = 16;
    while (n < max_calls && static_cast<double>(run(n)) < min_ticks) n *= 2;
    return std::min(n, max_calls);
}

PairedSpread time_alternately(const TimedRun& first, const TimedRun& second, uint32_t calls, int runs) {
    const double ns_per_tick = 1e9 / ticks_per_second();
    auto ns_per_call = [&](const TimedRun& run) { return static_cast<double>(run(calls)) * ns_per_tick / calls; };
    // One run of each first, unrecorded: caches, branch predictors, pages.
    ns_per_call(first);
    ns_per_call(second);
    std::vector<double> first_ns;
    std::vector<double> second_ns;
    for (int r = 0; r < runs; ++r) {
        first_ns.push_back(ns_per_call(first));
        second_ns.push_back(ns_per_call(second));
    }
    return {spread_of(first_ns), spread_of(second_ns)};
}

} // namespace bench::perf
