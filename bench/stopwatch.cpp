// The stopwatch: a start mark and readings against it, in seconds since midnight.
#include "bench/stopwatch.h"

#include "platform/dos.h"

ClockReading StartClock;
ClockReading StopClock;
Real StartSeconds;
Real StopSeconds;
Real LastElapsed;

long double SecondsOf(const ClockReading &reading) {
    // 32-bit: the largest value, 86 399, does not fit 16 bits.
    const uint32_t whole =
        uint32_t(reading.Hour) * 3600u + uint32_t(reading.Minute) * 60u + reading.Second;
    return whole + reading.Hundredths / 100.0L;
}

void StartStopwatch() {
    GetTime(StartClock.Hour, StartClock.Minute, StartClock.Second, StartClock.Hundredths);
}

Real ReadStopwatch() {
    GetTime(StopClock.Hour, StopClock.Minute, StopClock.Second, StopClock.Hundredths);
    StopSeconds = SecondsOf(StopClock);
    StartSeconds = SecondsOf(StartClock);
    long double elapsed = StopSeconds - StartSeconds;
    if (elapsed < 0)
        elapsed += SecondsPerDay; // the time of day started again at midnight
    if (elapsed == 0)
        elapsed = ClockStep; // faster than the clock can tell: at most one step
    LastElapsed = elapsed;
    return LastElapsed;
}
