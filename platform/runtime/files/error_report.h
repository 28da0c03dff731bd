// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A run-time error that ends the program, in plain words: which file, where it is on this
// computer and which setting chose its drive, so that a user can mend it.
#pragma once

#include <string>

#include "platform/runtime/errors/run_error.h"

// One line for standard error, e.g.
//   korvena: Runtime error 003 (Path not found): cannot open c:\tp\3dobjs\quenlax.3d, which is
//   /home/me/drive/tp/3dobjs/quenlax.3d; C: is /home/me/drive, from KORVENA_DRIVE_C
// (one line); without a file, the error number and its meaning only.
std::string ErrorLine(const RunTimeError &error);

// The same for a message box: the DOS report, a blank line, then the meaning with the file, its
// host path and the drive, each on a line of its own.
std::string ErrorMessage(const RunTimeError &error);

// The program ends with error: its line goes to standard error, and its message is kept for a
// window to show (TakeEndMessage).
void ReportEndingError(const RunTimeError &error);
// The kept message, or empty; the next call gives empty.
std::string TakeEndMessage();
