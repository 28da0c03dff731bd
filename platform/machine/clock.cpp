// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The two clocks: the time of day (the host's local time in DOS's timer ticks, or true
// hundredths), a monotonic clock in nanoseconds for the stopwatch, a stepped clock that tests
// set; IdleWait and Delay.
#include <algorithm>
#include <chrono>
#include <thread>
#include <time.h>

#include "platform/machine/host_clock.h"
#include "platform/machine/machine_internal.h"
#include "platform/machine/present.h"
#include "platform/machine/script.h"
#include "platform/machine/services.h"
#include "platform/runtime/options/settings.h"

namespace {

constexpr uint32_t DayHundredths = 24u * 60 * 60 * 100;
constexpr uint32_t NoonHundredths = 12u * 60 * 60 * 100;

// The PC timer: 1 193 182 Hz divided by 65 536. DOS counts the time of day in its ticks and
// derives hours to hundredths from the count, so a reading moves in steps of 5 or 6 hundredths.
constexpr uint64_t TimerHertz = 1193182;
constexpr uint64_t TimerDivisor = 65536;
constexpr uint32_t TicksPerDay = 1573040;

struct MachineClock {
    bool Stepped = true;
    bool Fine = false;        // true hundredths instead of ticks
    bool OnTimeOfDay = false; // the stopwatch times by the time of day, not the monotonic clock
    // The stepped clock, read and written by the program thread only (a test's poll hook runs on
    // it too). The time of day and the monotonic clock advance together; setting the time of day
    // (a change of the wall clock) leaves the monotonic clock alone.
    uint32_t Hundredths = NoonHundredths;
    uint64_t MonotonicNanoseconds = 0;
    uint32_t Step = 1;
    uint32_t DelayRemainder = 0; // milliseconds of Delay not yet a whole hundredth
};
MachineClock machineClock;

void AdvanceSteppedClock(uint32_t hundredths) {
    machineClock.Hundredths = (machineClock.Hundredths + hundredths) % DayHundredths;
    machineClock.MonotonicNanoseconds += uint64_t(hundredths) * 10'000'000;
}

// Microseconds since local midnight.
uint64_t HostMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    const uint64_t seconds =
        (uint64_t(local.tm_hour) * 60 + uint64_t(local.tm_min)) * 60 + uint64_t(local.tm_sec);
    return seconds * 1'000'000 + uint64_t(now.tv_nsec / 1000);
}

uint32_t TicksOfMicroseconds(uint64_t microseconds) {
    const uint64_t ticks = microseconds * TimerHertz / (TimerDivisor * 1'000'000);
    return ticks < TicksPerDay ? uint32_t(ticks) : TicksPerDay - 1; // a leap second stays in day
}

// Where a tick begins, in microseconds since midnight (rounded up).
uint64_t MicrosecondsOfTick(uint64_t tick) {
    return (tick * TimerDivisor * 1'000'000 + TimerHertz - 1) / TimerHertz;
}

uint32_t HundredthsOfTicks(uint32_t ticks) {
    return uint32_t(uint64_t(ticks) * TimerDivisor * 100 / TimerHertz);
}

// The time of day in hundredths, as the reading shows it.
uint32_t ShownHundredths(uint64_t microseconds) {
    if (machineClock.Fine)
        return uint32_t(microseconds / 10'000);
    return HundredthsOfTicks(TicksOfMicroseconds(microseconds));
}

uint64_t TrueMicroseconds() {
    return machineClock.Stepped ? uint64_t(machineClock.Hundredths) * 10'000 : HostMicroseconds();
}

} // namespace

namespace machine {

void ResetClock(bool stepped) {
    machineClock = MachineClock{.Stepped = stepped};
    if (!stepped) {
        machineClock.Fine = SettingValue(Setting::Clock) == "fine";
        machineClock.OnTimeOfDay = SettingValue(Setting::Stopwatch) == "dos";
    }
}

bool RealClock() { return !machineClock.Stepped; }

uint32_t ClockNow() { return uint32_t(TrueMicroseconds() / 10'000); }

} // namespace machine

void GetTime(uint16_t &hour, uint16_t &minute, uint16_t &second, uint16_t &hundredths) {
    machine::Poll();
    const uint32_t now = ShownHundredths(TrueMicroseconds());
    if (machineClock.Stepped)
        AdvanceSteppedClock(machineClock.Step);
    hour = static_cast<uint16_t>(now / 360000);
    minute = static_cast<uint16_t>(now / 6000 % 60);
    second = static_cast<uint16_t>(now / 100 % 60);
    hundredths = static_cast<uint16_t>(now % 100);
}

uint64_t MonotonicNanoseconds() {
    if (machineClock.Stepped)
        return machineClock.MonotonicNanoseconds;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1'000'000'000 + uint64_t(now.tv_nsec);
}

uint64_t MonotonicResolution() {
    if (machineClock.Stepped)
        return 1;
    timespec resolution{};
    if (clock_getres(CLOCK_MONOTONIC, &resolution) != 0)
        return 1;
    const uint64_t nanoseconds = uint64_t(resolution.tv_sec) * 1'000'000'000 + resolution.tv_nsec;
    return nanoseconds > 0 ? nanoseconds : 1;
}

bool StopwatchOnTimeOfDay() { return machineClock.OnTimeOfDay; }

long double TimeOfDayStep() {
    return machineClock.Fine ? 0.01L : (long double)TimerDivisor / TimerHertz;
}

void IdleWait() {
    machine::WaitPoint();
    if (machineClock.Stepped)
        return;
    // A polling loop waits for the clock, a key or the pointer. The time of day cannot move
    // before its next step, and a key or a click seen that much later is seen in time; so sleep
    // until just past that step: one wake-up per step of the clock instead of a thousand a second.
    const uint64_t now = HostMicroseconds();
    const uint64_t next = machineClock.Fine
                              ? (now / 10'000 + 1) * 10'000
                              : MicrosecondsOfTick(uint64_t(TicksOfMicroseconds(now)) + 1);
    // A relative sleep, so that a change of the wall clock cannot stretch it.
    const uint64_t untilNext = next > now ? next - now : 0;
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::min<uint64_t>(untilNext, 60'000) + 100));
}

void Delay(uint16_t milliseconds) {
    machine::WaitPoint();
    machine::RecordSpeakerEvent(0xFFFF, milliseconds);
    if (machineClock.Stepped) {
        const uint32_t total = machineClock.DelayRemainder + milliseconds;
        AdvanceSteppedClock(total / 10);
        machineClock.DelayRemainder = total % 10;
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace headless {

void SetClock(uint32_t hundredths) { machineClock.Hundredths = hundredths % DayHundredths; }

void SetClockStep(uint32_t hundredthsPerReading) { machineClock.Step = hundredthsPerReading; }

uint32_t Clock() { return machine::ClockNow(); }

void UseRealClock() { machine::ResetClock(false); }

void UseFineClock(bool fine) { machineClock.Fine = fine; }

void UseTimeOfDayStopwatch(bool onTimeOfDay) { machineClock.OnTimeOfDay = onTimeOfDay; }

} // namespace headless
