// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The main screen with its top bar, icons and banner, and the status line under it.
#pragma once

#include <cstdint>

// The whole main screen (not the status line). Leaves colour yellow, solid magenta fill and
// the 8 x 8 font in force.
void DrawMainScreen();
// Redraws the status line when StatusIndex differs from ShownStatusIndex.
void RefreshStatusLine();

// The banner's two credit lines under "KORVENA written by ".
extern const char *const BannerCredit;
extern const char *const BannerEdition;
