// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The stopwatch: phases on the monotonic clock (midnight, a change of the wall clock, a still
// clock), the time-of-day words it keeps, and timing by the time of day where that is asked for.
#include <gtest/gtest.h>

#include "bench/stopwatch.h"
#include "platform/machine/script.h"

namespace {

constexpr uint32_t At(uint32_t hour, uint32_t minute, uint32_t second, uint32_t hundredths) {
    return ((hour * 60 + minute) * 60 + second) * 100 + hundredths;
}

struct PhaseCase {
    const char *Name;
    uint32_t Start;           // clock at the start, hundredths since midnight
    uint32_t Step;            // hundredths from the start to the reading
    long double Elapsed;      // what the reading returns
    long double StartSeconds; // seconds since midnight of the start (fine clock)
    long double StopSeconds;  // and of the reading
};

// The same phases timed both ways: the monotonic clock and the time of day agree wherever the
// time of day runs on.
const PhaseCase Phases[] = {
    {"AcrossTheHour", At(10, 59, 59, 50), 75, 0.75L, 39599.5L, 39600.25L},
    // Above 65 535 seconds since midnight: no 16-bit overflow.
    {"Evening", At(18, 59, 0, 0), 9000, 90.0L, 68340.0L, 68430.0L},
    {"OneStep", At(12, 0, 0, 0), 1, 0.01L, 43200.0L, 43200.01L},
    // The time of day starts again at midnight; the monotonic clock does not notice.
    {"AcrossMidnight", At(23, 59, 59, 90), 25, 0.25L, 86399.9L, 0.15L},
    {"MidnightExactly", At(23, 59, 59, 75), 50, 0.5L, 86399.75L, 0.25L},
};

class StopwatchPhase : public ::testing::TestWithParam<PhaseCase> {
protected:
    void SetUp() override {
        headless::Reset();
        headless::UseFineClock(true); // the time-of-day words in true hundredths
        headless::SetClock(GetParam().Start);
        headless::SetClockStep(GetParam().Step);
    }
    void Measure(bool onTimeOfDay) {
        headless::UseTimeOfDayStopwatch(onTimeOfDay);
        StartStopwatch();
        const Real elapsed = ReadStopwatch();
        // Within the 6-byte real's precision of a time of day (40 bits: about 1e-7 s).
        EXPECT_NEAR(double(elapsed.Value()), double(GetParam().Elapsed), 1e-6);
        EXPECT_EQ(Stopwatch.LastElapsed.Value(), elapsed.Value());
        EXPECT_NEAR(double(Stopwatch.StartSeconds.Value()), double(GetParam().StartSeconds), 1e-6);
        EXPECT_NEAR(double(Stopwatch.StopSeconds.Value()), double(GetParam().StopSeconds), 1e-6);
    }
};

TEST_P(StopwatchPhase, MonotonicReadingGivesTheTimeSinceTheStart) { Measure(false); }

TEST_P(StopwatchPhase, TimeOfDayReadingGivesTheTimeSinceTheStart) { Measure(true); }

INSTANTIATE_TEST_SUITE_P(Phases, StopwatchPhase, ::testing::ValuesIn(Phases),
                         [](const ::testing::TestParamInfo<PhaseCase> &info) {
                             return info.param.Name;
                         });

TEST(Stopwatch, AChangeOfTheWallClockDoesNotTouchThePhase) {
    for (const uint32_t changedTo : {At(9, 0, 0, 0), At(15, 30, 0, 0), At(23, 59, 59, 99)}) {
        headless::Reset();
        headless::SetClock(At(12, 0, 0, 0));
        headless::SetClockStep(25);
        StartStopwatch();
        headless::SetClock(changedTo); // the user or NTP sets the time of day mid-phase
        EXPECT_EQ(ReadStopwatch().Value(), 0.25L) << changedTo;
    }
}

TEST(Stopwatch, APhaseTheClockDidNotSeeGetsTheClocksResolution) {
    headless::Reset();
    headless::SetClockStep(0);
    StartStopwatch();
    // One nanosecond on the test machine's clock: a lower bound, never a division by zero.
    EXPECT_NEAR(double(ReadStopwatch().Value()), 1e-9, 1e-18);

    // By the time of day the same phase is one step of that clock: a timer tick, or a hundredth.
    headless::UseTimeOfDayStopwatch(true);
    StartStopwatch();
    EXPECT_NEAR(double(ReadStopwatch().Value()), 65536.0 / 1193182.0, 1e-9);
    headless::UseFineClock(true);
    StartStopwatch();
    EXPECT_NEAR(double(ReadStopwatch().Value()), 0.01, 1e-9);
}

TEST(Stopwatch, KeepsTheClockWordsAsTheTimeServiceGivesThem) {
    headless::Reset();
    headless::SetClock(At(23, 59, 59, 50));
    headless::SetClockStep(65);
    StartStopwatch();
    ReadStopwatch();
    // In timer ticks: 23:59:59.50 lies in tick 1 573 033, shown as .46; 00:00:00.15 in tick 2,
    // shown as .10.
    EXPECT_EQ(Stopwatch.StartClock.Hour, 23);
    EXPECT_EQ(Stopwatch.StartClock.Minute, 59);
    EXPECT_EQ(Stopwatch.StartClock.Second, 59);
    EXPECT_EQ(Stopwatch.StartClock.Hundredths, 46);
    EXPECT_EQ(Stopwatch.StopClock.Hour, 0);
    EXPECT_EQ(Stopwatch.StopClock.Minute, 0);
    EXPECT_EQ(Stopwatch.StopClock.Second, 0);
    EXPECT_EQ(Stopwatch.StopClock.Hundredths, 10);
}

TEST(Stopwatch, LaterReadingsMeasureFromTheSameStart) {
    headless::Reset();
    headless::SetClock(At(8, 0, 0, 0));
    headless::SetClockStep(50);
    StartStopwatch();
    EXPECT_EQ(ReadStopwatch().Value(), 0.5L);
    EXPECT_EQ(ReadStopwatch().Value(), 1.0L);
    EXPECT_EQ(ReadStopwatch().Value(), 1.5L);
    // A new start replaces the old one.
    StartStopwatch();
    EXPECT_EQ(ReadStopwatch().Value(), 0.5L);
}

TEST(Stopwatch, TheRealKeepsANanosecondOverTheLongestPhases) {
    // 65 535 blocks of 65 535 bytes at 1 MB/s: about 4 300 s. Its figure's relative error stays
    // far below one byte a second, and phases up to 1 000 s keep every nanosecond.
    EXPECT_NE(Real(1000.000000001L).Value(), Real(1000.0L).Value());
    const long double longest = 4294836225.0L / 1e6L + 1e-9L;
    EXPECT_NEAR(double(Real(longest).Value() / longest), 1.0, 1e-12);
}

} // namespace
