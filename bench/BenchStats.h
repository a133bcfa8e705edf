#pragma once

// Median and 99th percentile of a benchmark's samples, for the benchmarks that time single
// GUI round trips themselves and report them against a reference of the same run.
#include <algorithm>
#include <chrono>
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

}  // namespace lumo::bench
