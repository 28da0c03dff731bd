// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The history door: the last ten runs of a drive door's test on its device from the run history,
// newest first, one bar each in the results door's look, until Space.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "bench/history.h"

// The test a drive door of mode ("HDD", "FDD", "CD") runs: its name in the history's "test"
// field and its results door's four row labels (nullptr for a mode that runs no test).
struct DoorTest {
    std::string_view Name;
    const std::string_view *Labels = nullptr;
};
DoorTest DoorTestOf(std::string_view mode);

// What the runs of a drive door are found by: its test's name in the history, and the block
// device of the drive's directory, as the history's "device" field names it; for a drive on no
// block device, the directory, as the "drive" field of the runs that name no device.
struct HistoryKey {
    std::string Test;
    std::string Device; // empty: by Drive
    std::string Drive;
};
HistoryKey HistoryKeyOf(std::string_view mode);

// The last count runs of the key's test and device in the entries (in the file's order), newest
// first: by their time, and of two at the same second the later in the file first.
std::vector<HistoryEntry> RunsOfDoor(const std::vector<HistoryEntry> &entries,
                                     const HistoryKey &key, std::size_t count = 10);

// A row's label: the run's date and time, UTC, and its kind: "2026-12-25 01:30 seq".
std::string RunLabel(const HistoryEntry &entry);

// Draws the door for the drive door of mode ("HDD", "FDD", "CD") from the history file and
// waits for a Space typed once it is seen. Each run shows its figure of the test's first row (the
// sequential read); its bar is scaled to the largest of the runs shown.
void ShowHistoryDoor(std::string_view mode);
