// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Merging, clearing and reading the latency histogram.
#include "bench/device/latency_histogram.h"

#include <algorithm>

namespace device {

void LatencyHistogram::Merge(const LatencyHistogram &other) {
    for (std::size_t i = 0; i < Buckets; ++i)
        counts_[i] += other.counts_[i];
    count_ += other.count_;
    sum_ += other.sum_;
    max_ = std::max(max_, other.max_);
}

void LatencyHistogram::Clear() { *this = LatencyHistogram(); }

uint64_t LatencyHistogram::Percentile(uint64_t parts, uint64_t whole) const {
    if (count_ == 0 || whole == 0)
        return 0;
    // In whole numbers: a fraction of a count in floating point can land just above a whole rank.
    parts = std::min(parts, whole);
    const auto wanted = (static_cast<unsigned __int128>(count_) * parts + whole - 1) / whole;
    const uint64_t rank = std::max<uint64_t>(1, uint64_t(wanted));
    uint64_t seen = 0;
    for (std::size_t i = 0; i < Buckets; ++i) {
        seen += counts_[i];
        if (seen >= rank)
            return std::min(Value(i), max_);
    }
    return max_;
}

} // namespace device
