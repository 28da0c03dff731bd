// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's start-up, main body and main loop.
#pragma once

#include <cstdint>

// Passes of the main loop; a 16-bit count.
constexpr uint16_t MainLoopPasses = 65000;

// The whole program, from the coprocessor check to the final line read.
void KorvenaMain();
// Draws the main screen and runs the passes: pointer step, door refresh, status line.
void RunMainLoop();
