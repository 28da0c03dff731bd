// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The old machine's services as the emulated machine serves them: the time of day, the keyboard,
// the speaker, waits, software interrupts (the mouse driver's 33h), the BIOS data byte, the
// coprocessor, and the random generator seeded from the clock.
#pragma once

#include <cstdint>
#include <string>

// Time of day as DOS delivers it: hundredths derived from the timer ticks (about 18.2 a second).
void GetTime(uint16_t &hour, uint16_t &minute, uint16_t &second, uint16_t &hundredths);
// One reading of it, its four parts exactly as GetTime gives them.
struct ClockReading {
    uint16_t Hour = 0, Minute = 0, Second = 0, Hundredths = 0;
};

// Keyboard: a DOS-style key buffer. Extended keys arrive as character 0 followed by the scan code.
bool KeyPressed();
char ReadKey(); // waits for a key, giving the CPU back while it waits
// Waits for a key typed from now on and takes it (both bytes of an extended key). Keys typed
// before stay in the buffer, in their order, for the reads after it: a prompt is not answered by
// a key that was pressed before it could be seen.
void WaitForNewKey();
// Reads characters until Enter; returns the line without it.
std::string ReadLn();
// Takes the key waiting, both bytes of an extended key; nothing when none waits. The screen that
// noticed it (the intro, the CD-ROM search) has used it, so no later screen reads it as an answer.
void TakeWaitingKey();
// Drops every key typed so far: a screen just drawn answers only keys typed once it was seen.
void DropWaitingKeys();
// Where no screen reads keys (the main screen): a run whose keys come from a standard input that
// has ended ends here with exit code 0, even with keys left that nothing would read.
void EndIfNoMoreInput();

// PC speaker.
void Sound(uint16_t hertz);
void NoSound();
void Delay(uint16_t milliseconds);

// Give the CPU back for a moment inside a polling loop; on a stepped test clock, costs nothing.
// What the program shows while it waits here or in Delay is complete: a window shows it.
void IdleWait();

// Seeds the random generator (Random, in platform/runtime/core/random.h) from the time of day.
void Randomize();

// Software interrupt: AX to DX in and out. Interrupt 33h is the mouse driver.
struct Registers {
    uint16_t AX = 0, BX = 0, CX = 0, DX = 0;
};
void Intr(uint8_t number, Registers &registers);
// The mouse driver's buttons, one bit each in the button word of function 3.
constexpr uint16_t LeftButton = 1, RightButton = 2, MiddleButton = 4;

// A byte of the old machine's memory; only the BIOS video mode at 0040:0049 is served
// (3 before the graphics mode starts, 12h after), everything else reads 0.
uint8_t Mem(uint16_t segment, uint16_t offset);

// Whether the machine has a numeric coprocessor (a stand-in machine in tests may not).
bool CoprocessorPresent();
