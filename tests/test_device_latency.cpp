// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The latency histogram against the sorted list of what it recorded: for distributions of every
// shape, its median, p99 and p99.9 are the nearest-rank values within the histogram's 1/128 (exact
// below 128 ns), and its mean and maximum are exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <vector>

#include "bench/device/latency_histogram.h"

namespace {

using device::LatencyHistogram;

// Feeds values from a fixed-seed generator into both a histogram and a plain vector, then sorts
// the vector and compares the histogram's answers with it. A Distribution supplies how many values
// to draw and how, and one parameterized body runs for each; its Name labels the case. A separate
// test covers the empty histogram and the merging of two that recorded different values.
struct Distribution {
    const char *Name;
    std::size_t Count;
    std::function<uint64_t(std::mt19937_64 &)> Draw;
};

std::ostream &operator<<(std::ostream &out, const Distribution &distribution) {
    return out << distribution.Name;
}

class Percentiles : public testing::TestWithParam<Distribution> {};

TEST_P(Percentiles, MatchTheSortedListWithinTheBucketWidth) {
    const Distribution &distribution = GetParam();
    std::mt19937_64 generator(2026);
    std::vector<uint64_t> values(distribution.Count);
    LatencyHistogram histogram;
    // Summed in long double because a 64-bit integer would wrap in the LargestValues case, where a
    // hundred values near 2^64 are added.
    long double sum = 0;
    for (uint64_t &value : values) {
        value = distribution.Draw(generator);
        histogram.Record(value);
        sum += value;
    }
    std::sort(values.begin(), values.end());
    ASSERT_EQ(histogram.Count(), values.size());
    EXPECT_EQ(histogram.Max(), values.back());
    EXPECT_NEAR(histogram.Mean(), double(sum / values.size()), histogram.Mean() * 1e-12);

    struct Rank {
        uint64_t Parts, Whole;
    };
    // The integer arithmetic rounds the rank up and then makes it zero-based. With 1000 values,
    // 99/100 gives (99000 + 99) / 100 - 1 = 989, the 990th smallest; 1/1 gives the last element; a
    // single value gives index 0 for every rank.
    for (const Rank rank : {Rank{1, 2}, Rank{99, 100}, Rank{999, 1000}, Rank{1, 1}}) {
        // Nearest rank: the ceil(n x p)-th smallest.
        const std::size_t index = (values.size() * rank.Parts + rank.Whole - 1) / rank.Whole - 1;
        const double wanted = double(values[index]);
        const double got = double(histogram.Percentile(rank.Parts, rank.Whole));
        // The error allowed grows with the value: 100000 may be off by 781.25, while anything
        // below 128 must match exactly.
        const double allowed = wanted < 128 ? 0 : wanted / 128;
        EXPECT_LE(std::abs(got - wanted), allowed)
            << rank.Parts << "/" << rank.Whole << ": " << got << " for " << wanted;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, Percentiles,
    testing::Values(
        Distribution{"OneValue", 1, [](std::mt19937_64 &) { return uint64_t(48213); }},
        Distribution{"Constant", 1000, [](std::mt19937_64 &) { return uint64_t(100000); }},
        Distribution{"BelowTheFirstPowerOfTwoGroup", 5000,
                     [](std::mt19937_64 &g) { return g() % 128; }},
        Distribution{"UniformMicroseconds", 100000,
                     [](std::mt19937_64 &g) { return 1000 + g() % 10000000; }},
        Distribution{"Exponential", 100000,
                     [](std::mt19937_64 &g) {
                         return uint64_t(std::exponential_distribution<double>(1.0 / 50000)(g));
                     }},
        // A drive's usual shape: most requests quick, a few a hundred times slower.
        Distribution{"FastWithARareSlowTail", 200000,
                     [](std::mt19937_64 &g) {
                         // About 3 in 1000 draws are slow, so p99 still falls among the quick
                         // values while p99.9 lands in the slow tail, far from p99.
                         return g() % 1000 < 3 ? 5000000 + g() % 20000000 : 20000 + g() % 5000;
                     }},
        Distribution{"SpanningSeconds", 20000,
                     [](std::mt19937_64 &g) { return uint64_t(1) << (g() % 34); }},
        Distribution{"LargestValues", 100,
                     [](std::mt19937_64 &g) { return UINT64_MAX - g() % 1000000; }}),
    [](const testing::TestParamInfo<Distribution> &info) { return info.param.Name; });

TEST(LatencyHistogram, EmptyReadsZeroAndMergeAddsUp) {
    LatencyHistogram empty, a, b;
    EXPECT_EQ(empty.Percentile(99, 100), 0u);
    EXPECT_EQ(empty.Mean(), 0.0);
    for (uint64_t value = 1; value <= 100; ++value)
        (value % 2 ? a : b).Record(value * 1000);
    // The odd multiples of 1000 are in one histogram and the even ones in the other, so only a
    // true merge puts the median at rank 50, which is 50000.
    a.Merge(b);
    EXPECT_EQ(a.Count(), 100u);
    EXPECT_EQ(a.Max(), 100000u);
    EXPECT_NEAR(double(a.Percentile(1, 2)), 50000.0, 50000.0 / 128);
}

} // namespace
