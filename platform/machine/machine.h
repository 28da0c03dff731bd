// How the program is started on the machine: the back end that KORVENA_VIDEO chooses, the ending
// signals, a picture of the screen. Tests and tools start it on the headless machine instead
// (platform/headless/headless.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The program's body; its regular end is exit code 0. Halt and run-time errors unwind out of it.
using ProgramBody = void (*)();

// The window's whole-number scales (KORVENA_SCALE, --scale): 1 to this.
constexpr int LargestScale = 16;
// A scale as KORVENA_SCALE and --scale both take it: decimal digits only (no sign, no blanks),
// at most four of them, 1 to LargestScale. False for anything else.
bool ParseScale(std::string_view text, int &scale);

// Runs body on the machine chosen by KORVENA_VIDEO ("headless" or, by default, the SDL window)
// and returns the exit code: 0 at the body's end, Halt's code, or a run-time error's number after
// its report on stdout. The SDL back end runs body on its own thread and the window on this one.
int RunProgram(ProgramBody body);

// SIGINT, SIGTERM and SIGHUP end the program as they would anyway, but first remove the file a
// test is writing (WatchPartialFile) and say so on stderr. RunProgram does this; a tool that runs
// the tests on RunHeadless calls it itself. A signal ignored from the start stays ignored.
void CatchEndingSignals();

// Saves the framebuffer as a PNG. Returns false with a message on stderr when it cannot.
bool SaveFramebufferPng(const std::string &path);
