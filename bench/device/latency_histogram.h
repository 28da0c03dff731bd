// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Request latencies in nanoseconds, in a log-linear histogram as fio keeps them: values below 128
// each have a bucket of their own, and every power of two above is cut into 64 equal buckets, so a
// percentile read from the histogram is within 1/128 of the true value. Recording is a count of
// leading zeros and three additions, with no allocation.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace device {

class LatencyHistogram {
public:
    static constexpr int SubBits = 6; // 64 buckets per power of two
    static constexpr std::size_t Buckets = (64 - SubBits + 1) << SubBits;

    static constexpr std::size_t Bucket(uint64_t nanoseconds) {
        if (nanoseconds < (1u << SubBits))
            return std::size_t(nanoseconds);
        const int shift = std::bit_width(nanoseconds) - 1 - SubBits;
        return (std::size_t(shift + 1) << SubBits) +
               std::size_t((nanoseconds >> shift) & ((1u << SubBits) - 1));
    }
    // The middle of a bucket's range: the value a percentile in it reads as.
    static constexpr uint64_t Value(std::size_t bucket) {
        if (bucket < (1u << SubBits))
            return bucket;
        const int shift = int(bucket >> SubBits) - 1;
        const uint64_t low = ((1u << SubBits) + (bucket & ((1u << SubBits) - 1))) << shift;
        return low + ((uint64_t(1) << shift) >> 1);
    }

    void Record(uint64_t nanoseconds) {
        ++counts_[Bucket(nanoseconds)];
        ++count_;
        sum_ += nanoseconds;
        if (nanoseconds > max_)
            max_ = nanoseconds;
    }
    void Merge(const LatencyHistogram &other);
    void Clear();

    uint64_t Count() const { return count_; }
    uint64_t Max() const { return max_; }
    double Mean() const { return count_ ? double(sum_) / double(count_) : 0.0; }
    // The latency that parts / whole of the requests took at most, by nearest rank: the
    // ceil(count x parts / whole)-th smallest, as its bucket reads, never above the maximum; 0
    // when nothing was recorded. Percentile(999, 1000) is p99.9.
    uint64_t Percentile(uint64_t parts, uint64_t whole) const;

private:
    std::array<uint64_t, Buckets> counts_{};
    uint64_t count_ = 0, max_ = 0;
    unsigned __int128 sum_ = 0; // cannot wrap, whatever is recorded
};

} // namespace device
