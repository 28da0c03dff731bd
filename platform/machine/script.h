// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The machine as tests and tools script it: a fresh machine, keys, pointer and clock set by hand,
// the poll hook, the speaker's log. The program never includes this; it runs on whatever machine
// RunProgram (machine.h) starts. Tests and tools include it with machine.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace machine {

// Pointer device, in screen pixels, as the window or a test moves it.
struct PointerState {
    bool Present = true;
    int16_t X = 320, Y = 240;
    uint16_t Buttons = 0;               // bit 0 left, bit 1 right, bit 2 middle
    int32_t MickeysX = 0, MickeysY = 0; // counted since the last motion read
    uint16_t RatioX = 8, RatioY = 16;   // mickeys per 8 pixels
};

struct SpeakerEvent {
    uint32_t Time;  // hundredths since midnight on the machine's clock
    uint16_t Hertz; // 0 for NoSound
    uint16_t Delay; // milliseconds, for a Delay event (Hertz then 0xFFFF)
};

} // namespace machine

namespace headless {

// A fresh machine: black framebuffer and graphics defaults, empty key buffer, pointer present at
// (320, 240) with no button, a stepped clock at 12:00:00.00 advancing one hundredth per reading,
// an empty heap, default drives, a coprocessor, BIOS video mode 3, the start-up random state.
void Reset();

void PushKeys(std::string_view keys); // characters as typed; "\0H" style pairs for extended keys
void PushKey(char key);
std::size_t PendingKeys();
// Keys a person types one by one as the program asks: the next one (both bytes of an extended
// key) arrives when the program waits to read a key (ReadKey) and no key waits. So a screen that
// drops the keys typed before it was drawn still gets its answer; a keyboard test alone (the
// intro's, the CD-ROM search's) does not bring one.
void TypeWhenAsked(std::string_view keys);
std::size_t KeysNotYetTyped();

// Moves the pointer (clamped to the screen) and sets the buttons; the move is counted into the
// motion counters in mickeys at the current ratio.
void SetPointer(int16_t x, int16_t y, uint16_t buttons);
void SetPointerPresent(bool present);
machine::PointerState Pointer();

// The clock: the true time of day in hundredths since midnight; each reading then advances it,
// and the monotonic clock with it, by step hundredths. A reading shows it in timer ticks (steps
// of 5 or 6 hundredths) unless the fine clock is in use. Setting it is a change of the wall clock:
// the monotonic clock stays where it is.
void SetClock(uint32_t hundredths);
void SetClockStep(uint32_t hundredthsPerReading);
uint32_t Clock();
void UseRealClock();          // the host's clocks instead, with KORVENA_CLOCK and _STOPWATCH
void UseFineClock(bool fine); // readings in true hundredths (KORVENA_CLOCK=fine)
void UseTimeOfDayStopwatch(bool onTimeOfDay); // KORVENA_STOPWATCH=dos

// Called at every poll of the program: each clock reading, key test or read, mouse call.
// A test moves the pointer, types keys or changes the clock from it.
void SetPollHook(std::function<void()> hook);

// A ReadKey or ReadLn that finds no key after this many polls ends the run with an exception,
// so a test whose script ran out fails instead of hanging.
void SetIdlePollLimit(uint64_t polls);
struct ScriptExhausted {};

std::vector<machine::SpeakerEvent> SpeakerLog();
void SetCoprocessorPresent(bool present);
uint64_t PollCount();

} // namespace headless
