// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the SDL back end's files share beyond backend.h.
#pragma once

#include <SDL.h>

namespace sdl {

// Keys, text and buttons into the key buffer and the pointer device; a motion or button event's
// position is already in the picture's pixels.
void HandleInputEvent(const SDL_Event &event);
// After the events at hand: a key still waiting to see whether text follows it is fed.
void EndOfInputEvents();

void CloseAudio();

} // namespace sdl
