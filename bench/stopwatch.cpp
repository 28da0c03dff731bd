// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The stopwatch: a start mark and readings against it, on the monotonic clock.
#include "bench/stopwatch.h"

#include "platform/machine/host_clock.h"
#include "platform/machine/services.h"

StopwatchState Stopwatch;

long double SecondsOf(const ClockReading &reading) {
    // 32-bit: the largest value, 86 399, does not fit 16 bits.
    const uint32_t whole =
        uint32_t(reading.Hour) * 3600u + uint32_t(reading.Minute) * 60u + reading.Second;
    return whole + reading.Hundredths / 100.0L;
}

void StartStopwatch() {
    ClockReading &start = Stopwatch.StartClock;
    GetTime(start.Hour, start.Minute, start.Second, start.Hundredths);
    Stopwatch.StartContinues = TimesContinued();
    // After the time of day: what that reading costs lies outside the phase.
    Stopwatch.StartNanoseconds = MonotonicNanoseconds();
}

Real ReadStopwatch() {
    ClockReading &stop = Stopwatch.StopClock;
    GetTime(stop.Hour, stop.Minute, stop.Second, stop.Hundredths);
    const uint64_t stopNanoseconds = MonotonicNanoseconds();
    // A stop ends with SIGCONT, whose handler has run by the time the phase goes on.
    Stopwatch.Disturbed = TimesContinued() != Stopwatch.StartContinues;
    Stopwatch.StopSeconds = SecondsOf(stop);
    Stopwatch.StartSeconds = SecondsOf(Stopwatch.StartClock);
    long double elapsed;
    if (StopwatchOnTimeOfDay()) {
        elapsed = Stopwatch.StopSeconds - Stopwatch.StartSeconds;
        if (elapsed < 0)
            elapsed += SecondsPerDay; // the time of day started again at midnight
        if (elapsed == 0)
            elapsed = TimeOfDayStep(); // faster than the clock can tell: at most one step
    } else {
        const uint64_t nanoseconds = stopNanoseconds - Stopwatch.StartNanoseconds;
        elapsed = (nanoseconds > 0 ? nanoseconds : MonotonicResolution()) / 1e9L;
    }
    // The 6-byte real's 40 bits keep a nanosecond in phases up to about 1 000 s, and a figure's
    // relative error stays below 1e-12 beyond that.
    Stopwatch.LastElapsed = elapsed;
    return Stopwatch.LastElapsed;
}
