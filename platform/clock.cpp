// The time of day: the host's local time, or a stepped clock that tests set; IdleWait and Delay.
#include <chrono>
#include <thread>
#include <time.h>

#include "platform/dos.h"
#include "platform/machine_internal.h"

namespace {

constexpr uint32_t DayHundredths = 24u * 60 * 60 * 100;
constexpr uint32_t NoonHundredths = 12u * 60 * 60 * 100;

// Read and written by the program thread only (a test's poll hook runs on it too).
struct MachineClock {
    bool Stepped = true;
    uint32_t Hundredths = NoonHundredths;
    uint32_t Step = 1;
    uint32_t DelayRemainder = 0; // milliseconds of Delay not yet a whole hundredth
};
MachineClock machineClock;

uint32_t HostHundredths() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return ((uint32_t(local.tm_hour) * 60 + uint32_t(local.tm_min)) * 60 + uint32_t(local.tm_sec)) *
               100 +
           uint32_t(now.tv_nsec / 10'000'000);
}

} // namespace

namespace machine {

void ResetClock(bool stepped) { machineClock = MachineClock{.Stepped = stepped}; }

bool RealClock() { return !machineClock.Stepped; }

uint32_t ClockNow() { return machineClock.Stepped ? machineClock.Hundredths : HostHundredths(); }

} // namespace machine

void GetTime(uint16_t &hour, uint16_t &minute, uint16_t &second, uint16_t &hundredths) {
    machine::Poll();
    machine::WaitPoint();
    uint32_t now = machine::ClockNow();
    if (machineClock.Stepped)
        machineClock.Hundredths = (machineClock.Hundredths + machineClock.Step) % DayHundredths;
    hour = static_cast<uint16_t>(now / 360000);
    minute = static_cast<uint16_t>(now / 6000 % 60);
    second = static_cast<uint16_t>(now / 100 % 60);
    hundredths = static_cast<uint16_t>(now % 100);
}

void IdleWait() {
    machine::WaitPoint();
    if (machineClock.Stepped)
        return;
    // A polling loop waits for the clock, a key or the pointer. The clock cannot move before its
    // next hundredth, and a key or a click seen up to 10 ms later is seen in time; so sleep until
    // just past that hundredth: one wake-up per clock step instead of a thousand a second.
    constexpr long Hundredth = 10'000'000; // nanoseconds
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // A relative sleep, so that a change of the wall clock cannot stretch it.
    long untilNext = Hundredth - now.tv_nsec % Hundredth + 100'000;
    std::this_thread::sleep_for(std::chrono::nanoseconds(untilNext));
}

void Delay(uint16_t milliseconds) {
    machine::WaitPoint();
    machine::RecordSpeakerEvent(0xFFFF, milliseconds);
    if (machineClock.Stepped) {
        uint32_t total = machineClock.DelayRemainder + milliseconds;
        machineClock.Hundredths = (machineClock.Hundredths + total / 10) % DayHundredths;
        machineClock.DelayRemainder = total % 10;
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace headless {

void SetClock(uint32_t hundredths) { machineClock.Hundredths = hundredths % DayHundredths; }

void SetClockStep(uint32_t hundredthsPerReading) { machineClock.Step = hundredthsPerReading; }

uint32_t Clock() { return machine::ClockNow(); }

void UseRealClock() { machineClock.Stepped = false; }

} // namespace headless
