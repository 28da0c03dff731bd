// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The main screen's keys: each does what a click does, through the click's own dispatch, or
// moves and starts the open drive door's menu as the pointer does; R in a drive door shows the
// history door of its device; T in the hard-disk or floppy door runs the device tests on its
// drive.
#pragma once

#include <cstdint>
#include <optional>

struct ScreenPoint {
    int16_t X, Y;
};

// Where a key clicks for the user: a point inside the hotspot of the top bar it stands for.
enum class KeyTarget { Floppy, HardDisk, CdRom, Setup, About, Exit };
ScreenPoint KeyTargetPoint(KeyTarget target);

// Reads the key waiting, if one does (both bytes of an extended key), and does what it stands
// for. A key that stands for a click gives the point to click at, for the dispatch to do;
// (x, y) is where the pointer is in this step, from where Up and Down move the menu's underline.
std::optional<ScreenPoint> MainScreenKey(int16_t x, int16_t y);
