// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Pseudo-random numbers, one generator for all draws (RunTime.RandSeed), from a fixed start-up
// state. Randomize, which seeds it from the time of day, is the machine's
// (platform/machine/services.h).
#pragma once

#include <cstdint>

// 0 to range - 1, uniform over the whole 32-bit range of range; 0 when range is 0.
uint32_t Random(uint32_t range);

// Back to the fixed start-up state, for the machine's reset (tests start each case from a fresh
// machine).
void ResetRandom();
