// The panel that reports a disk test's run-time error in the doors' style, until a key.
#pragma once

#include <cstdint>

#include "platform/run_error.h"

// Where the panel lies: centred in the door's default area.
constexpr int16_t ErrorPanelLeft = 102;
constexpr int16_t ErrorPanelTop = 240;
constexpr int16_t ErrorPanelRight = 522;
constexpr int16_t ErrorPanelBottom = 370;
constexpr int16_t ErrorPanelStripBottom = ErrorPanelTop + 24;
constexpr int16_t ErrorPanelNoteY = 84; // the error's note, below its plain line

// Writes the report to standard output (with CR LF), draws the panel with the report, a plain
// line about the error on driveLetter's drive, the error's note if it has one, and a prompt,
// and reads one key.
void ShowErrorPanel(const RunTimeError &error, char driveLetter);
