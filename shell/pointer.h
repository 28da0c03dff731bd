// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's own pointer, the hotspots of the top bar and what a click there starts.
#pragma once

#include <cstdint>

// Where the pointer step draws when no mouse answers (the driver leaves the position alone).
constexpr int16_t NoMouseX = 320, NoMouseY = 240;

void PointerStep();
void DispatchClick(int16_t buttons, int16_t x, int16_t y);

// The status index the top bar gives the point (x, y), or 0 where it gives none.
uint16_t HotspotStatus(int16_t x, int16_t y);
