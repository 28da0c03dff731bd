// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The history door: the last ten runs of a drive door's test, and of the device tests its T runs,
// on its device from the run history, newest first, one bar each in the results door's look,
// until Space.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "bench/history.h"
#include "platform/graphics/graphics.h"

// The test a drive door of mode ("HDD", "FDD", "CD") runs: its name in the history's "test"
// field and its results door's four row labels (nullptr for a mode that runs no test).
struct DoorTest {
    std::string_view Name;
    const std::string_view *Labels = nullptr;
};
DoorTest DoorTestOf(std::string_view mode);

// What the runs of a drive door are found by: its test's name in the history (and that of the
// test its T runs), and the block
// device of the drive's directory, as the history's "device" field names it; for a drive on no
// block device, the directory, as the "drive" field of the runs that name no device.
struct HistoryKey {
    std::string Test;
    std::string KeyTest; // the device tests that T in the door runs; empty: none
    std::string Device;  // empty: by Drive
    std::string Drive;
};
HistoryKey HistoryKeyOf(std::string_view mode);

// The last count runs of the key's tests and device in the entries (in the file's order), newest
// first: by their time, and of two at the same second the later in the file first.
std::vector<HistoryEntry> RunsOfDoor(const std::vector<HistoryEntry> &entries,
                                     const HistoryKey &key, std::size_t count = 10);

// A row's label: the run's date and time, UTC, and its kind: "2026-12-25 01:30 seq"; "dev" for
// a run of the device tests.
std::string RunLabel(const HistoryEntry &entry);

// The door's geometry, inside the results door's frame (20, 100) to (600, 400): the line that
// names the device and the figures at (25, 132), black; ten rows, each its label from x 22 in
// white and its bar from HistoryDoorBarLeft, a figure f of the largest shown of the same figure g
// (the door's own test's, or the device runs') ending at
// HistoryDoorBarLeft - 20 + f * HistoryDoorLongestBar / g (a row without a figure: the empty bar
// from HistoryDoorBarLeft - 20 to HistoryDoorBarLeft, its mark's word at HistoryDoorBarLeft + 1).
constexpr int16_t HistoryDoorHeadTop = 132;
constexpr int16_t HistoryDoorFirstRowTop = 150, HistoryDoorRowPitch = 22, HistoryDoorBarHeight = 18;
constexpr int16_t HistoryDoorBarLeft = 210;
constexpr int64_t HistoryDoorLongestBar = 380;
// A run of the door's own test has its bar in the results door's colour and its figure as that
// door writes it; a device run's bar is in the other colour, its text the figure's label and its
// MB/s ("SEQ1M Q8T1 Read 4903.2 MB/s").
constexpr uint16_t HistoryDoorRunColour = Magenta, HistoryDoorDeviceColour = Blue;

// Draws the door for the drive door of mode ("HDD", "FDD", "CD") from the history file and
// waits for a Space typed once it is seen. Each run shows one figure: a run of the door's test
// its first row's (the sequential read), a device run its "SEQ1M Q8T1 Read"; the bars of each of
// the two are scaled to the largest of its own shown.
void ShowHistoryDoor(std::string_view mode);
