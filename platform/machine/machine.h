// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// How the program is started on the machine: the back end that KORVENA_VIDEO chooses. Tests and
// tools start it on the headless machine instead (platform/headless/headless.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The program's body; its regular end is exit code 0. Halt and run-time errors unwind out of it.
using ProgramBody = void (*)();

// Runs body on the machine chosen by KORVENA_VIDEO ("headless" or, by default, the SDL window)
// and returns the exit code: 0 at the body's end, Halt's code, or a run-time error's number after
// its report on stdout. The SDL back end runs body on its own thread and the window on this one.
int RunProgram(ProgramBody body);

// Runs body on the headless machine, on this thread (tests and tools, after headless::Reset). Same
// exit codes as RunProgram.
int RunHeadless(ProgramBody body);
