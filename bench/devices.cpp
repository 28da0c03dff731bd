// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The devices' row labels, drive letters and the door's points.
#include "bench/devices.h"

#include "appstate/app_state.h"

namespace {

// Answers questions about a device from its name, matched exactly and case-sensitively. The row
// labels come from a constant table, and SlotsOfTest takes a null answer from ResultLabels as the
// sign of an unknown device. Drive letters and door points are read from App on each call, so a
// change there takes effect at once.
struct DeviceLabels {
    std::string_view Device;
    std::string_view Rows[4];
};

constexpr DeviceLabels Labels[] = {
    {"HDD", {"64K Seq.R", "32K SeqR", "64K Write", "Rand. Read"}},
    {"FDD", {"1K Seq.Read", "NO test", "1K Seq.Write", "Rand. Read"}},
    {"CD", {"Seq.Read", "No test", "No test", "Rand. Read"}},
};

} // namespace

// The pointer leads into the static table, so it stays valid for the whole run; indexes 0 to 3 may
// be read.
const std::string_view *ResultLabels(std::string_view device) {
    for (const DeviceLabels &labels : Labels)
        if (labels.Device == device)
            return labels.Rows;
    return nullptr;
}

char DeviceDrive(std::string_view device) {
    if (device == "FDD")
        return 'a';
    if (device == "HDD")
        return App.HddLetter;
    if (device == "CD")
        return App.CdLetter;
    return 0;
}

// With the default door at X 40, DoorX(210) is 250.
int16_t DoorX(int16_t offset) { return int16_t(App.DoorRect.X + offset); }
int16_t DoorY(int16_t offset) { return int16_t(App.DoorRect.Y + offset); }

TestSlots SlotsOfTest(std::string_view testName, std::string_view device) {
    if (ResultLabels(device) == nullptr)
        return {};
    // "full" sets both flags; an unknown test name sets neither.
    return {testName == "seq" || testName == "full", testName == "ran" || testName == "full"};
}
