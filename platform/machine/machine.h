// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// How the program is started on the machine: the back end that KORVENA_VIDEO chooses, and the
// window's scales. Tests and tools start it on the headless machine instead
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

// Runs body on the headless machine, on this thread (tests and tools, after headless::Reset). Same
// exit codes as RunProgram.
int RunHeadless(ProgramBody body);
