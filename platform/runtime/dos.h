// The run-time services other than files: clock, keyboard, speaker, random numbers, heap,
// software interrupts, decimal text, reals.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>

#include "platform/runtime/run_time.h"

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

// Pseudo-random numbers, one generator for all draws (RunTime.RandSeed), from a fixed start-up
// state.
// 0 to range - 1, uniform over the whole 32-bit range of range; 0 when range is 0.
uint32_t Random(uint32_t range);
void Randomize(); // seeds from the clock

// Heap blocks. GetMem raises run-time error 203 when the block cannot be had.
void *GetMem(uint32_t size, std::source_location where = std::source_location::current());
void FreeMem(void *block, uint32_t size);
uint32_t HeapUsed();               // bytes in blocks now given out
void SetHeapLimit(uint32_t bytes); // total the heap can give out (default 512 KiB)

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

// Decimal text of a 32-bit integer, no leading spaces.
std::string Str(int32_t value);
std::string Str(int64_t value);

// Whether the machine has a numeric coprocessor (a stand-in machine in tests may not).
bool CoprocessorPresent();

// --- For the machine's reset (tests start each case from a fresh machine) ---
void ResetHeap();   // no block given out, default limit
void ResetRandom(); // the fixed start-up state
