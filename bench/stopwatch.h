// The stopwatch that times one phase of a disk test on the DOS time of day.
#pragma once

#include <cstdint>

#include "platform/real.h"

// Hour, minute, second and hundredths exactly as the time-of-day service returns them.
struct ClockReading {
    uint16_t Hour = 0, Minute = 0, Second = 0, Hundredths = 0;
};

extern ClockReading StartClock; // taken at the last start
extern ClockReading StopClock;  // taken at the last reading
extern Real StartSeconds;       // seconds since midnight of StartClock, at the last reading
extern Real StopSeconds;        // seconds since midnight of StopClock
extern Real LastElapsed;        // the last reading's time, in seconds

// One step of the clock: the time a phase is given when the clock did not move during it.
constexpr long double ClockStep = 0.01L;
constexpr long double SecondsPerDay = 86400.0L;

// Seconds since midnight of a reading.
long double SecondsOf(const ClockReading &reading);

void StartStopwatch();
// Seconds since the last start. A phase the clock did not see move counts one clock step, so
// its figure is a lower bound; a phase across midnight gets the day added back.
Real ReadStopwatch();
