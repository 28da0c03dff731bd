// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the shell's suites share: pixels of the headless framebuffer and the program's state as
// the main loop finds it before its first pass.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "appstate/app_state.h"
#include "mouse/mouse.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/script.h"
#include "shell/main_screen.h"

namespace shell_test {

inline uint8_t Pixel(int x, int y) { return FramebufferPixels()[y * ScreenWidth + x]; }

// Whether any pixel in the box (both corners included) has that colour.
inline bool AnyPixel(int x1, int y1, int x2, int y2, uint8_t colour) {
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (Pixel(x, y) == colour)
                return true;
    return false;
}

// A point of the picture, the colour the program's geometry puts there, and what lies there.
struct PointColour {
    int X, Y;
    uint8_t Colour;
    const char *What;
};

// Checks each point; a failure names the point and what should lie there.
inline void ExpectColours(std::initializer_list<PointColour> points) {
    for (const PointColour &p : points)
        EXPECT_EQ(Pixel(p.X, p.Y), p.Colour) << p.What << " at (" << p.X << ", " << p.Y << ")";
}

// The state after start-up on the current headless machine: defaults, the mouse reset, the main
// screen drawn with no status text shown yet.
inline void StartShell() {
    MouseInit();
    ClearAppState();
    InitAppState();
    MouseReset();
    App.ShownStatusIndex = 0;
    DrawMainScreen();
}

} // namespace shell_test
