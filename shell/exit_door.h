// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The exit door, which asks before the program ends, and the about screen.
#pragma once

#include <cstdint>

// Ends the program with exit code 0 on yes; on no puts DoorMode back and returns.
void ExitDoor();
// The title, credit and description on two yellow ellipses, until a key; then a short beep.
void AboutScreen();

// The about screen's lines at size 1 in blue, with their top-left corners.
struct AboutLine {
    int16_t X, Y;
    const char *Text;
};
extern const AboutLine AboutLines[14];
