// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the three devices share across the bench: the results door's row labels, the drive letter
// their tests use and the door's points their progress lines are written at.
#pragma once

#include <cstdint>
#include <string_view>

// The labels of the results door's four rows for "HDD", "FDD" or "CD"; nullptr for any other mode.
const std::string_view *ResultLabels(std::string_view device);

// The drive letter a device's tests work on (the setup door's letters for "HDD" and "CD"); 0 for
// any other mode.
char DeviceDrive(std::string_view device);

// A point offset from the door's top left corner (DoorRect), where a test writes its progress.
int16_t DoorX(int16_t offset);
int16_t DoorY(int16_t offset);

// The result slots a run of testName on device writes: slots 1 to 3 for its sequential test,
// RandResult for its random test; none for a name or device that runs no test.
struct TestSlots {
    bool Sequential = false;
    bool Random = false;
};
TestSlots SlotsOfTest(std::string_view testName, std::string_view device);
