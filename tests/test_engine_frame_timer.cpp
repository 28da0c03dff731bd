// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The frame timer's waits on the stepped time-of-day clock, in timer ticks and in true hundredths.
#include <gtest/gtest.h>

#include "engine3d/frame_timer.h"
#include "platform/machine/script.h"

namespace {

constexpr uint32_t Day = 24 * 3600 * 100;

uint32_t HundredthsAt(uint32_t hour, uint32_t minute, uint32_t second, uint32_t hundredths) {
    return ((hour * 60 + minute) * 60 + second) * 100 + hundredths;
}

struct WaitCase {
    const char *Name;
    uint32_t Start;    // clock at the call
    uint32_t Step;     // hundredths per clock reading
    uint16_t Wait;     // FrameTimer's argument
    uint32_t LastRead; // the reading that ends the wait, hundredths after the start
    bool Fine = true;  // readings in true hundredths, not timer ticks
};

class FrameTimerWait : public ::testing::TestWithParam<WaitCase> {};

// The wait ends at the first reading at least n hundredths after the start reading; the clock
// then stands one step past that reading.
TEST_P(FrameTimerWait, EndsAtTheFirstReadingLateEnough) {
    const WaitCase &c = GetParam();
    headless::Reset();
    headless::UseFineClock(c.Fine);
    headless::SetClock(c.Start);
    headless::SetClockStep(c.Step);
    FrameTimer(c.Wait);
    EXPECT_EQ((headless::Clock() + Day - c.Start) % Day, c.LastRead + c.Step);
}

INSTANTIATE_TEST_SUITE_P(
    Clock, FrameTimerWait,
    ::testing::Values(WaitCase{"ZeroReadsTheClockOnce", HundredthsAt(12, 0, 0, 0), 1, 0, 1},
                      WaitCase{"OneHundredth", HundredthsAt(9, 30, 0, 50), 1, 1, 1},
                      WaitCase{"AcrossAnHour", HundredthsAt(18, 59, 59, 99), 1, 1, 1},
                      WaitCase{"PastSixteenBitsOfSeconds", HundredthsAt(18, 12, 15, 98), 1, 5, 5},
                      WaitCase{"AcrossMidnight", HundredthsAt(23, 59, 59, 99), 1, 1, 1},
                      WaitCase{"SecondAcrossMidnight", HundredthsAt(23, 59, 59, 50), 5, 100, 100},
                      WaitCase{"SecondInClockTicks", HundredthsAt(8, 0, 0, 0), 7, 100, 105},
                      WaitCase{"SecondOnAFineClock", HundredthsAt(8, 0, 0, 0), 1, 100, 100},
                      // DOS's clock: one hundredth is the next tick, 5 or 6 hundredths later.
                      WaitCase{"OneTick", HundredthsAt(9, 30, 0, 2), 1, 1, 5, false},
                      WaitCase{"OneTickFromItsEnd", HundredthsAt(9, 30, 0, 6), 1, 1, 1, false},
                      // The day's last tick lasts until midnight.
                      WaitCase{"LastTickOfTheDay", HundredthsAt(23, 59, 59, 80), 1, 1, 20, false},
                      WaitCase{"SecondInTicks", HundredthsAt(8, 0, 0, 0), 1, 100, 102, false}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(FrameTimerClock, ElapsedCountsFromTheMark) {
    headless::Reset();
    headless::UseFineClock(true);
    headless::SetClock(HundredthsAt(10, 0, 0, 0));
    headless::SetClockStep(25);
    MarkFrameStart();
    EXPECT_DOUBLE_EQ(FrameElapsed(), 0.25);
    EXPECT_DOUBLE_EQ(FrameElapsed(), 0.50);
}

} // namespace
