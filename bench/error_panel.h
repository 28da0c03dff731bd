// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The panel that reports a disk test's run-time error in the doors' style, until a new key.
#pragma once

#include <cstdint>
#include <string>

#include "platform/runtime/errors/run_error.h"

// Where the panel lies: centred in the door's default area.
constexpr int16_t ErrorPanelLeft = 102;
constexpr int16_t ErrorPanelTop = 240;
constexpr int16_t ErrorPanelRight = 522;
constexpr int16_t ErrorPanelBottom = 384;
constexpr int16_t ErrorPanelStripBottom = ErrorPanelTop + 24;

// The failing file's host path, in the 8 x 8 font under the plain line.
constexpr int16_t ErrorPanelPathTop = ErrorPanelTop + 85;
constexpr int ErrorPanelPathWidth = ErrorPanelRight - 10 - (ErrorPanelLeft + 20);
// What the program did about the error (a partial file removed), in the same font below it.
constexpr int16_t ErrorPanelNoteTop = ErrorPanelTop + 97;
constexpr int16_t ErrorPanelPromptTop = ErrorPanelTop + 110;

// Writes the report to standard output (with CR LF), draws the panel with the report, a plain
// line about the error on driveLetter's drive, the failing file's host path (when the error has
// one), the error's note if it has one, and a prompt, and waits for a key typed after it
// appeared; keys already pending stay pending.
void ShowErrorPanel(const RunTimeError &error, char driveLetter);

// path in at most width pixels of the current text style: whole, or "..." and as much of its end
// as fits.
std::string FittedPath(const std::string &path, int width);
