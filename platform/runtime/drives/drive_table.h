// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// `korvena --drives`: which letter is what, as a table for a terminal.
#pragma once

#include <cstdio>

// Writes which letter is what (letter, directory, device, model, kind, what chose it) to out, for
// `korvena --drives`. Returns the program's exit code: 0, or 1 when out cannot be written.
int PrintDriveTable(std::FILE *out);
