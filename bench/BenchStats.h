#pragma once

// Median and 99th percentile of a benchmark's samples, for the benchmarks that time single
// GUI round trips themselves and report them against a reference of the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace lumo::bench {

using Clock = std::chrono::steady_clock;

inline double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Stats {
    double median = 0, p99 = 0;
};

inline Stats stats(std::vector<double> v) {
    Stats s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.median = v[v.size() / 2];
    s.p99 = v[std::min(v.size() - 1, static_cast<size_t>(v.size() * 0.99))];
    return s;
}

// Puts the median and p99 of `samples` (ms) on the benchmark's counters, with the median's
// ratio to `reference` (the reference's median, 0 while it is not measured yet) as
// `ratioCounter`, and prints them to standard error under `name`.
inline Stats report(benchmark::State& state, const char* name, const std::vector<double>& samples,
                    double reference, const char* ratioCounter) {
    const Stats s = stats(samples);
    state.counters["median_ms"] = s.median;
    state.counters["p99_ms"] = s.p99;
    if (reference > 0)
        state.counters[ratioCounter] = s.median / reference;
    std::fprintf(stderr, "%s: median %.3f ms, p99 %.3f ms over %zu\n", name, s.median, s.p99,
                 samples.size());
    return s;
}

}  // namespace lumo::bench
