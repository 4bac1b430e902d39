#pragma once

// What every benchmark program shares: paired timing of our code beside its
// reference, medians, and the result rows tools/run-bench.sh gathers into one
// table. A row on stdout reads
//     ROW|operation|size|ours|reference|ratio|goal|met
// with times in milliseconds; everything else a program prints goes to stderr.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

template <class Fn>
double timeMs(Fn&& fn)
{
    const auto start = Clock::now();
    fn();
    return msSince(start);
}

inline double median(std::vector<double> samples)
{
    if (samples.empty())
        return 0.0;
    std::sort(samples.begin(), samples.end());
    const size_t mid = samples.size() / 2;
    return samples.size() % 2 ? samples[mid] : (samples[mid - 1] + samples[mid]) / 2.0;
}

inline std::string fmtMs(double ms)
{
    char text[32];
    if (ms >= 100)
        std::snprintf(text, sizeof text, "%.0f ms", ms);
    else if (ms >= 1)
        std::snprintf(text, sizeof text, "%.2f ms", ms);
    else
        std::snprintf(text, sizeof text, "%.3f ms", ms);
    return text;
}

inline std::string fmtRatio(double ratio)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2fx", ratio);
    return text;
}

inline std::string fmtCount(long n)
{
    const std::string digits = std::to_string(n);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped.push_back(',');
        grouped.push_back(digits[i]);
    }
    return grouped;
}

inline void row(const std::string& operation, const std::string& size, const std::string& ours, const std::string& ref,
                const std::string& ratio, const std::string& goal, const std::string& met)
{
    std::printf("ROW|%s|%s|%s|%s|%s|%s|%s\n", operation.c_str(), size.c_str(), ours.c_str(), ref.c_str(), ratio.c_str(),
                goal.c_str(), met.c_str());
    std::fflush(stdout);
}

// A ratio goal: ours / reference must not exceed `limit`.
inline void ratioRow(const std::string& operation, const std::string& size, double ours, double ref, double limit)
{
    const double ratio = ours / ref;
    char goal[32];
    std::snprintf(goal, sizeof goal, "<= %.1fx", limit);
    row(operation, size, fmtMs(ours), fmtMs(ref), fmtRatio(ratio), goal, ratio <= limit ? "yes" : "NO");
}

// One measured operation beside its reference. `before` (not timed) readies
// the data both need, e.g. rows for a delete to remove.
struct Pair {
    std::function<void()> ours;
    std::function<void()> ref;
    std::function<void()> before;
};

struct PairResult {
    double oursMs = 0;
    double refMs = 0;
};

// Runs ours and the reference alternately, swapping which goes first on every
// iteration, so a busy machine slows both alike; the result is the median of
// each. Google Benchmark decides the number of iterations.
inline void runPair(benchmark::State& state, const Pair& pair, PairResult& result)
{
    std::vector<double> ours;
    std::vector<double> ref;
    bool oursFirst = true;
    for (auto _ : state) {
        double total = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool runOurs = (turn == 0) == oursFirst;
            if (pair.before)
                pair.before();
            const double ms = timeMs(runOurs ? pair.ours : pair.ref);
            (runOurs ? ours : ref).push_back(ms);
            total += ms;
        }
        oursFirst = !oursFirst;
        state.SetIterationTime(total / 1000.0);
    }
    result.oursMs = median(ours);
    result.refMs = median(ref);
    state.counters["ours_ms"] = result.oursMs;
    state.counters["ref_ms"] = result.refMs;
    state.counters["ratio"] = result.refMs > 0 ? result.oursMs / result.refMs : 0;
}

// Runs the registered benchmarks with Google Benchmark's console report on
// stderr, keeping stdout for the result rows.
inline void runRegistered()
{
    benchmark::ConsoleReporter console;
    console.SetOutputStream(&std::cerr);
    console.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&console);
}

// The value of a "--key=value" argument, or `fallback`.
inline std::string argValue(int argc, char** argv, const std::string& key, const std::string& fallback)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(key + "=", 0) == 0)
            return arg.substr(key.size() + 1);
    }
    return fallback;
}

// The row counts of "--sizes=1000,10000", by default 1,000 to 1,000,000.
inline std::vector<long> parseSizes(int argc, char** argv)
{
    std::vector<long> sizes = {1000, 10000, 100000, 1000000};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--sizes=", 0) != 0)
            continue;
        sizes.clear();
        std::string list = arg.substr(8);
        size_t start = 0;
        while (start <= list.size()) {
            const size_t comma = list.find(',', start);
            sizes.push_back(std::stol(list.substr(start, comma - start)));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    return sizes;
}

} // namespace bench
