// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The figures the side-by-side benchmarks report over their rounds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The value a fraction of the way through the sorted values: 0.5 the median.
inline double Quantile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const double at = fraction * double(values.size() - 1);
    const std::size_t below = std::size_t(at);
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (at - double(below));
}

inline double Median(const std::vector<double> &values) { return Quantile(values, 0.5); }
