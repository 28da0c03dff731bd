// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The frame timer: waits a given number of hundredths of a second on the time-of-day clock.
#pragma once

#include <cstdint>

void MarkFrameStart();
double FrameElapsed();
void FrameTimer(uint16_t hundredths);
