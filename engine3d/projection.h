// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Perspective projection of the vertex store and wireframe drawing of its quads.
#pragma once

#include <cstdint>

// Projects vertex v into corner c (1 to 4) of ScreenX / ScreenY.
void ProjectVertex(int32_t v, int c);
// Projects vertices q to q + 3 and draws their outline: 1-2, 2-3, 3-4, then 1-4.
void DrawQuad(int32_t q);
// Clears the screen, applies and resets PendingMove, and draws every quad of the store.
void RedrawAll();
// Draws, without clearing, every quad from vertex 1 up to the end of object k.
void DrawThrough(uint8_t k);
