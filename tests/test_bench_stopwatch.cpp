// The stopwatch: seconds since midnight, the difference of two readings, a still clock and
// midnight.
#include <gtest/gtest.h>

#include "bench/stopwatch.h"
#include "platform/machine.h"

namespace {

constexpr uint32_t At(uint32_t hour, uint32_t minute, uint32_t second, uint32_t hundredths) {
    return ((hour * 60 + minute) * 60 + second) * 100 + hundredths;
}

struct PhaseCase {
    const char *Name;
    uint32_t Start;           // clock at the start, hundredths since midnight
    uint32_t Step;            // hundredths from the start to the reading
    long double Elapsed;      // what the reading returns
    long double StartSeconds; // seconds since midnight of the start
    long double StopSeconds;  // and of the reading
};

class StopwatchPhase : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(StopwatchPhase, ReadingGivesTheTimeSinceTheStart) {
    const PhaseCase &c = GetParam();
    headless::Reset();
    headless::SetClock(c.Start);
    headless::SetClockStep(c.Step);
    StartStopwatch();
    const Real elapsed = ReadStopwatch();
    // Within the 6-byte real's precision of a time of day (40 bits: about 1e-7 s).
    EXPECT_NEAR(double(elapsed.Value()), double(c.Elapsed), 1e-6);
    EXPECT_EQ(LastElapsed.Value(), elapsed.Value());
    EXPECT_NEAR(double(StartSeconds.Value()), double(c.StartSeconds), 1e-6);
    EXPECT_NEAR(double(StopSeconds.Value()), double(c.StopSeconds), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, StopwatchPhase,
    ::testing::Values(PhaseCase{"AcrossTheHour", At(10, 59, 59, 50), 75, 0.75L, 39599.5L,
                                39600.25L},
                      // Above 65 535 seconds since midnight: no 16-bit overflow.
                      PhaseCase{"Evening", At(18, 59, 0, 0), 9000, 90.0L, 68340.0L, 68430.0L},
                      PhaseCase{"OneStep", At(12, 0, 0, 0), 1, 0.01L, 43200.0L, 43200.01L},
                      // The clock did not move: one step, so a figure is a lower bound and never 0.
                      PhaseCase{"StillClock", At(12, 0, 0, 0), 0, 0.01L, 43200.0L, 43200.0L},
                      // The time of day starts again at midnight: the day is added back.
                      PhaseCase{"AcrossMidnight", At(23, 59, 59, 90), 25, 0.25L, 86399.9L, 0.15L},
                      PhaseCase{"MidnightExactly", At(23, 59, 59, 75), 50, 0.5L, 86399.75L, 0.25L}),
    [](const ::testing::TestParamInfo<PhaseCase> &info) { return info.param.Name; });

TEST(Stopwatch, KeepsTheClockWordsAsTheTimeServiceGivesThem) {
    headless::Reset();
    headless::SetClock(At(23, 59, 59, 90));
    headless::SetClockStep(25);
    StartStopwatch();
    ReadStopwatch();
    EXPECT_EQ(StartClock.Hour, 23);
    EXPECT_EQ(StartClock.Minute, 59);
    EXPECT_EQ(StartClock.Second, 59);
    EXPECT_EQ(StartClock.Hundredths, 90);
    EXPECT_EQ(StopClock.Hour, 0);
    EXPECT_EQ(StopClock.Minute, 0);
    EXPECT_EQ(StopClock.Second, 0);
    EXPECT_EQ(StopClock.Hundredths, 15);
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

} // namespace
