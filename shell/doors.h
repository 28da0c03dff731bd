// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The drive doors: frame and title, the refresh on a change of DoorMode, and the test menu.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/runtime/short_string.h"

// The menu's item texts, items 1 to 3.
extern const ShortString<24> MenuTexts[4];

// True for "FDD", "HDD" and "CD", the modes that have a drive door.
bool IsDriveMode(std::string_view mode);

// DoorRect's fields as the signed coordinates the door is drawn at.
struct DoorGeometry {
    int32_t X, Y, W, H;
};
DoorGeometry DoorPlace();
// A coordinate as the graphics device takes it: the low 16 bits, signed.
inline int16_t Coordinate(int32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

void DrawDoor();
void RefreshDoor();
void TestMenu();
