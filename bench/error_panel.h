// The panel that reports a disk test's run-time error in the doors' style, until a new key.
#pragma once

#include <cstdint>

#include "platform/run_error.h"

// Where the panel lies: centred in the door's default area.
constexpr int16_t ErrorPanelLeft = 102;
constexpr int16_t ErrorPanelTop = 240;
constexpr int16_t ErrorPanelRight = 522;
constexpr int16_t ErrorPanelBottom = 370;
constexpr int16_t ErrorPanelStripBottom = ErrorPanelTop + 24;

// Writes the report to standard output (with CR LF), draws the panel with the report, a plain
// line about the error on driveLetter's drive and a prompt, and waits for a key typed after it
// appeared; keys already pending stay pending.
void ShowErrorPanel(const RunTimeError &error, char driveLetter);
