// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The drive doors: frame and title, the refresh on a change of DoorMode, and the test menu.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/runtime/core/short_string.h"

// The menu's item texts, items 1 to 3.
extern const ShortString<24> MenuTexts[4];

// True for the modes that have a drive door: those of the bench's tests (bench/devices.h).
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

// The menu from the keyboard. Up and Down (step -1 and +1) move the underline from the item
// underlined now, the keys' or the pointer's at (x, y), wrapping round the three; the keys'
// choice holds until the pointer moves or a button goes down. Enter has the next TestMenu start
// the underlined test.
void MenuKeyStep(int step, int16_t x, int16_t y);
void MenuKeyStart();
// No item chosen by the keys, no start asked for.
void ForgetMenuKeys();

// The drive door closed from the keyboard: the main screen drawn again, with the status line of
// the start, as after the start-up.
void CloseDriveDoor();
