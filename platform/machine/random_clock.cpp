// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Randomize: the generator seeded from the time of day (kept apart so that Random alone needs
// no clock).
#include "platform/machine/services.h"
#include "platform/runtime/core/run_time.h"

void Randomize() {
    uint16_t hour = 0, minute = 0, second = 0, hundredths = 0;
    GetTime(hour, minute, second, hundredths);
    // As the DOS time call returns it: CH hour, CL minute, DH second, DL hundredths.
    RunTime.RandSeed = uint32_t(hour & 0xFF) << 24 | uint32_t(minute & 0xFF) << 16 |
                       uint32_t(second & 0xFF) << 8 | uint32_t(hundredths & 0xFF);
}
