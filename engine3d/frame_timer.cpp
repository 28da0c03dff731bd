// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The frame timer: waits a number of hundredths of a second on the time-of-day clock.
#include "engine3d/frame_timer.h"

#include "platform/machine/services.h"

namespace {
ClockReading StartReading, CurrentReading;

constexpr int32_t HundredthsPerDay = 24 * 3600 * 100;

// The whole seconds are counted in 32 bits: the count passes 16 bits at 18:12:16.
int32_t HundredthsOf(const ClockReading &r) {
    int32_t seconds = int32_t(r.Hour) * 3600 + int32_t(r.Minute) * 60 + int32_t(r.Second);
    return seconds * 100 + int32_t(r.Hundredths);
}
} // namespace

void MarkFrameStart() {
    GetTime(StartReading.Hour, StartReading.Minute, StartReading.Second, StartReading.Hundredths);
}

double FrameElapsed() {
    GetTime(CurrentReading.Hour, CurrentReading.Minute, CurrentReading.Second,
            CurrentReading.Hundredths);
    int32_t current = HundredthsOf(CurrentReading);
    int32_t start = HundredthsOf(StartReading);
    // A reading before the start one lies on the next day: the wait ends on time at midnight.
    if (current < start)
        current += HundredthsPerDay;
    // Differences in whole hundredths, so k hundredths compare equal to k / 100.0 below.
    return (current - start) / 100.0;
}

void FrameTimer(uint16_t hundredths) {
    MarkFrameStart();
    const double wanted = hundredths / 100.0;
    while (FrameElapsed() < wanted)
        IdleWait();
}
