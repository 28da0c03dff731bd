// What the SDL window back end's files share.
#pragma once

#include <SDL.h>

#include "platform/machine.h"

namespace sdl {

// Opens the window, runs body on the program thread and shows its framebuffer until it ends.
int RunWindow(ProgramBody body);

// Keys, text and the pointer into the key buffer and the pointer device.
void HandleInputEvent(const SDL_Event &event);
// After the events at hand: a key still waiting to see whether text follows it is fed.
void EndOfInputEvents();

// Opens the audio device the first time the program sounds the speaker (silence without one).
void OpenSpeakerWhenUsed();
void CloseSpeaker();

} // namespace sdl
