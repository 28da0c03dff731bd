// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The run-time library's own variables, one instance for the whole run.
#pragma once

#include <cstdint>

struct RunTimeState {
    // The random generator's state: 0 at start-up, set by Randomize, stepped by each Random.
    uint32_t RandSeed = 0;
    // The directory search's status: 0, or 2, 3, 15, 18 (no more files), 152 ...
    int16_t DosError = 0;
};
extern RunTimeState RunTime;
