// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the shell's suites share: pixels of the headless framebuffer and the program's state as
// the main loop finds it before its first pass.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "appstate/app_state.h"
#include "drive_test_support.h"
#include "mouse/mouse.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/script.h"
#include "platform/runtime/drives/drives.h"
#include "shell/doors.h"
#include "shell/main_screen.h"
#include "shell/pointer.h"

namespace shell_test {

inline uint8_t Pixel(int x, int y) { return FramebufferPixels()[y * ScreenWidth + x]; }

// The whole picture, to compare two of them.
inline std::vector<uint8_t> Screen() {
    return {FramebufferPixels(), FramebufferPixels() + ScreenWidth * ScreenHeight};
}

// Where two pictures differ first, for a failure's message.
inline std::string FirstDifference(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
    std::size_t count = 0, first = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && count++ == 0)
            first = i;
    if (count == 0)
        return "none";
    return std::to_string(count) + " pixels, the first at (" + std::to_string(first % ScreenWidth) +
           ", " + std::to_string(first / ScreenWidth) + ")";
}

// Where the pointer rests: below the status line, in no hotspot and in no menu band.
constexpr int16_t RestX = 320, RestY = 440;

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

// The main screen on C: in a temporary directory, after its first pass with the pointer at rest;
// a pass of the main loop; the hard-disk door opened as the main loop opens it.
class MainScreenTest : public ::testing::Test {
protected:
    void SetUp() override { drive = drives.Make("keys"); }
    void TearDown() override { headless::SetPollHook(nullptr); }

    void Pass() {
        PointerStep();
        RefreshDoor();
        RefreshStatusLine();
    }

    void Start() {
        headless::Reset();
        headless::SetIdlePollLimit(2000);
        SetDrive('c', drive.string());
        StartShell();
        ForgetMenuKeys();
        App.HddBlocks = 2;
        headless::SetPointer(RestX, RestY, 0);
        Pass();
    }

    void OpenHddDoor() {
        App.DoorMode = "HDD";
        Pass(); // the door drawn
        Pass(); // its menu on it
    }

    TemporaryDrives drives;
    std::filesystem::path drive;
};

} // namespace shell_test
