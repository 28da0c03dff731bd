// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The 3D engine's start-up (model store, loader and settings are declared in model_store.h).
#pragma once

// Allocates the vertex store, prepares the mouse, sets the engine defaults, starts graphics.
void EngineInit();
