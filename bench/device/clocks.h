// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The two clocks of the device tests: the monotonic one every pass is timed on (and a progress
// reading is taken at), and the CPU time of the calling thread.
#pragma once

#include <cstdint>
#include <time.h>

namespace device {

// The monotonic clock in nanoseconds, which every pass is timed on.
inline uint64_t MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

// The CPU time the calling thread has used, in nanoseconds.
inline uint64_t ThreadCpuNanoseconds() {
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return uint64_t(used.tv_sec) * 1000000000u + uint64_t(used.tv_nsec);
}

} // namespace device
