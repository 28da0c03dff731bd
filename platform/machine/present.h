// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// When a picture of the program reaches the window. Decided here and nowhere else:
//
// - At every wait of the program (IdleWait and Delay, and so ReadKey, the frame timer and every
//   polling loop): what the program shows while it waits is complete. The main loop draws its
//   pointer before the frame timer's wait and takes it off after it, so each of its pictures holds
//   the pointer and the pointer does not flicker. A poll that does not wait (a clock reading, a
//   key test, a mouse call) takes nothing.
// - Where the program says a picture is complete without waiting (FrameComplete, the intro's
//   unpaced phases): it is taken at once, and held for one frame of a 60 Hz display before the
//   next one replaces it, so each is seen.
// - When the program has done neither for 50 ms (a disk test at work): the window takes the
//   framebuffer as it is whenever it looks, so the picture stays live.
//
// A picture the same as the one shown is not taken again. A new one wakes the window, which is
// told the rectangles that changed and redraws those only.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/machine/backend.h"

namespace machine {

// The window back end takes pictures; without it nothing is taken.
void EnablePresenting(bool enabled);
// The program waits (IdleWait, Delay): its picture is complete.
void WaitPoint();
// Called from the program thread whenever it takes a new picture (the window wakes itself).
void SetFrameNotifier(void (*notify)());

// The window loop's look for a picture: after the program has been busy for a while, the
// framebuffer as it is; then, if a picture newer than frame's was taken, copies it into frame and
// lists the rectangles where it differs. Returns whether frame changed.
struct WindowFrame {
    uint8_t Pixels[ScreenWidth * ScreenHeight] = {};
    uint64_t Version = ~uint64_t(0);
    std::vector<PixelRect> Changed;
};
bool TakeFrame(WindowFrame &frame);

// How long the window may wait for its events before it looks for a picture again: a frame of a
// 60 Hz display while the program is busy (its picture is taken as the window looks); otherwise
// a tick of the clock, since every new picture wakes the window.
int32_t LookIntervalMilliseconds();

// Takes the framebuffer as it is, if it changed (the window, while the program is busy or after
// it ended). Returns whether a new picture was taken.
bool CaptureFrame();
// True when the program has neither waited nor completed a picture for the given milliseconds.
bool ProgramBusyFor(int32_t milliseconds);
// The picture last taken: hold the mutex while reading the pixels.
std::mutex &ShownFrameMutex();
const uint8_t *ShownFramePixels();
uint64_t ShownFrameVersion(); // grows with every new picture taken
void ResetPresenting();

} // namespace machine
