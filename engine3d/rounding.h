// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Rounding to the nearest integer, ties to even, at the speed a frame of 3000 vertices needs.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/runtime/core/real.h"

// The same result as Round: inside the 32-bit range the processor's own rounding (to nearest,
// ties to even, the mode the program never changes) gives it in one instruction; outside it,
// Round raises its run-time error.
inline int32_t RoundEven(long double value) {
    if (std::fabs(value) < 2147483647.5L)
        return int32_t(std::lrint(value));
    return Round(value);
}

inline int32_t RoundEven(double value) {
    if (std::fabs(value) < 2147483647.5)
        return int32_t(std::lrint(value));
    return Round(value);
}
