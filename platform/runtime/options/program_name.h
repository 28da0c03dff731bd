// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The running program's name, with which every message it prints begins ("korvena: ...").
#pragma once

// "korvena" unless main set another. Safe in a signal handler: the name is a fixed text.
const char *ProgramName();

// Set once by main, before anything is said; name is a literal that outlives the program.
void SetProgramName(const char *name);
