// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The device tests' results door: the eight jobs' figures as bars in the results door's look,
// reads in one colour and writes in another, each with its MB/s and IOPS, and how the run was
// measured in its foot, until Space.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "bench/history.h"
#include "platform/graphics/graphics.h"

// One job's figure as the door shows it.
struct DeviceDoorRow {
    std::string Label; // "SEQ1M Q8T1 Read"
    double BytesPerSecond = 0;
    double Iops = 0;
    bool IsWrite = false;
    FigureMark Mark = FigureMark::NotTested; // a bar only for Measured
};

struct DeviceDoorFigures {
    std::array<DeviceDoorRow, 8> Rows;
    bool Direct = true;              // false: the run went through the page cache ("buffered")
    std::string Engine = "io_uring"; // or "threads"
};

// The door's geometry, inside the results door's frame (20, 100) to (600, 400).
constexpr int16_t DeviceDoorHeadTop = 132; // what the figures are, from x 22, black
constexpr int16_t DeviceDoorFirstRowTop = 150, DeviceDoorRowPitch = 24;
constexpr int16_t DeviceDoorBarHeight = 18;
// A bar's first column; the largest figure shown ends DeviceDoorLongestBar columns to its right,
// and a figure f of that largest g at DeviceDoorBarLeft + f * DeviceDoorLongestBar / g.
constexpr int16_t DeviceDoorBarLeft = 170;
constexpr int16_t DeviceDoorLongestBar = 320;
// A bar's MB/s is written on it from (left + 1, top + 2) in yellow; past the end of a bar too
// short to hold it, from DeviceDoorTextGap columns right of its last, in black. A row without a
// figure has no bar, and its mark's text at (DeviceDoorBarLeft + 1, top + 2).
constexpr int16_t DeviceDoorTextGap = 4;
constexpr int16_t DeviceDoorIopsRight = 596; // the IOPS column's texts end here, black
// How the run was measured, from x 22: "Measured: direct I/O, io_uring" in black; "buffered" in
// place of "direct I/O", and an engine other than io_uring ("threads"), in the fallback colour.
constexpr int16_t DeviceDoorFootTop = 346;
constexpr int16_t DeviceDoorPromptTop = 370; // "Press Space to leave"
constexpr uint16_t DeviceDoorReadColour = Magenta, DeviceDoorWriteColour = Blue;
// The foot's words for what was not done as asked, and a failed row's text.
constexpr uint16_t DeviceDoorFallbackColour = Red;

// A row's figure as the door writes it: decimal megabytes with one decimal, "4903.2 MB/s"; and
// its requests a second, whole, "195000 IOPS".
std::string DeviceMegabytesText(double bytesPerSecond);
std::string DeviceIopsText(double iops);

// Draws the door over whatever the screen shows and waits for a Space typed once it is seen.
void ShowDeviceResultsDoor(const DeviceDoorFigures &figures);
