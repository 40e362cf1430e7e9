// Timing with the performance counter: repeated runs of many calls, and
// their spread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace bench::perf {

// The performance counter's reading, and its ticks per second.
int64_t ticks_now();
double ticks_per_second();

// Ticks taken by `n` calls of `function` with `args`. The pointer is read
// through a volatile, so that the compiler cannot see its target: every call
// stays an indirect call, as the host's and the module's calls are.
template <class Function, class... Args>
[[gnu::noinline]] int64_t ticks_of_calls(Function function, uint32_t n, Args... args) {
    Function volatile held = function;
    const Function target = held;
    const int64_t start = ticks_now();
    for (uint32_t i = 0; i < n; ++i) target(args...);
    return ticks_now() - start;
}

// Smallest, middle and largest of a set of figures (for an even count the
// median is the mean of the two middle figures). All 0 for an empty set.
struct Spread {
    double min = 0.0;
    double median = 0.0;
    double max = 0.0;
};
Spread spread_of(std::vector<double> figures);

// A measurement: makes `n` calls and returns the ticks they took.
using TimedRun = std::function<int64_t(uint32_t n)>;

// How many calls make one run of `run` last at least `min_seconds`, doubling
// from a small count, at most `max_calls`.
uint32_t calls_per_run(const TimedRun& run, double min_seconds, uint32_t max_calls = 1u << 24);

// Two measurements made alternately, so that both meet the same machine.
struct PairedSpread {
    Spread first_ns;  // nanoseconds per call
    Spread second_ns;
};
PairedSpread time_alternately(const TimedRun& first, const TimedRun& second, uint32_t calls, int runs);

} // namespace bench::perf
