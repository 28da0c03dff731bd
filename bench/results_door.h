// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The results door: the four result slots of the device last tested, until Space; and its look,
// for the doors that show figures as it does (the history door).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/runtime/core/short_string.h"

// The results door of the run just ended, its four rows labelled from labels (none: nullptr).
void ShowResultsDoor(const std::string_view *labels);

// The door's frame, from (20, 100) to (600, 400), with its title in the blue strip; it leaves the
// rows' drawing settings in force (magenta bars, the 8 x 8 font).
void DrawFiguresFrame(std::string_view title);
// A row's label at (22, top), in white, with the line that parts it from the row above.
void DrawFigureLabel(int16_t top, std::string_view label);
// A row's bar from x left, length pixels long past left - 20 (an empty row's bar is 20 pixels
// wide), height pixels high, and its text on it in yellow.
void DrawFigureBar(int16_t top, int16_t height, int16_t left, int64_t length,
                   std::string_view text);
// What a row's figure is: measured, timed across a stop of the process (SIGSTOP, Ctrl+Z), or
// none because the user stopped its phase (Esc).
enum class RowMark { Measured, Disturbed, Stopped };
// A row's text: the figure in bytes per second, "Not tested" for 0, "Disturbed (stopped)" for a
// disturbed figure, or "Stopped" for a phase the user stopped.
ShortString<20> FigureText(int64_t figure, RowMark mark);
