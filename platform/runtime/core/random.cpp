// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The pseudo-random generator: a 32-bit linear congruential sequence, one for all draws.
#include "platform/runtime/core/random.h"

#include "platform/runtime/core/run_time.h"

uint32_t Random(uint32_t range) {
    if (range == 0)
        return 0;
    RunTime.RandSeed = RunTime.RandSeed * 134775813u + 1u;
    // The high part of seed x range: uniform over the whole 32-bit range, not just 16 bits.
    return static_cast<uint32_t>((uint64_t(RunTime.RandSeed) * range) >> 32);
}

void ResetRandom() { RunTime.RandSeed = 0; }
