// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The stopwatch that times one phase of a disk test: the host's monotonic clock in nanoseconds,
// with the DOS time of day taken at each start and reading as before.
#pragma once

#include <cstdint>

#include "platform/machine/services.h"
#include "platform/runtime/core/real.h"

// What the stopwatch keeps between its start and its readings.
struct StopwatchState {
    ClockReading StartClock;       // taken at the last start
    ClockReading StopClock;        // taken at the last reading
    Real StartSeconds;             // seconds since midnight of StartClock, at the last reading
    Real StopSeconds;              // seconds since midnight of StopClock
    Real LastElapsed;              // the last reading's time, in seconds
    uint64_t StartNanoseconds = 0; // the monotonic clock at the last start
    uint64_t StartContinues = 0;   // TimesContinued at the last start
    bool Disturbed = false; // the process was stopped and continued between the last start and
                            // reading: that time is not the device's
};
extern StopwatchState Stopwatch;

constexpr long double SecondsPerDay = 86400.0L;

// Seconds since midnight of a reading.
long double SecondsOf(const ClockReading &reading);

void StartStopwatch();
// Seconds since the last start, on the monotonic clock: neither midnight nor a change of the wall
// clock touches it, and a phase it saw as 0 gets the clock's resolution, so its figure is a lower
// bound. With KORVENA_STOPWATCH=dos the difference of the two times of day instead (a phase
// across midnight gets the day added back; one the clock did not see move counts one step).
// Disturbed says whether the process was continued after a stop since the start.
Real ReadStopwatch();
