// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What a window back end provides and what it receives: the whole of a port to another window
// system. A port writes the functions of namespace backend (the SDL back end's are the files
// in platform/sdl/) and calls the machine's functions below; nothing else in the program knows
// which window system it runs on. The machine's window loop (platform/machine/window_loop.cpp)
// calls the back end from the process's main thread, while the program runs on a thread of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/graphics.h"

namespace machine {

// A rectangle of pixels: of the 640 x 480 picture, or of a window's output.
struct PixelRect {
    int X = 0, Y = 0, Width = 0, Height = 0;
};

// A picture for the window: 640 x 480 palette indices (PaletteRgb gives their colours) and the
// rectangles where it differs from the picture shown before it.
struct Frame {
    const uint8_t *Pixels = nullptr;
    std::vector<PixelRect> Changed;
};

} // namespace machine

namespace backend {

// --- What a back end provides ---

// Connects to the display. False, with the reason, where there is none.
bool OpenDisplay(std::string &why);
// The size of the part of the desktop a window can take; false when it is not known.
bool UsableDisplaySize(int &width, int &height);
// Opens the window "Korvena" at 640 x 480 pixels times scale, hiding the host's cursor over it
// (the program draws its own) and taking text input. The user may resize it to any size; the
// picture then fits the new size (FitPicture). False, with the reason.
bool OpenWindow(int scale, std::string &why);
// The window's title, in UTF-8.
void SetWindowTitle(const std::string &title);
// Waits for host events for up to milliseconds, or until WakeWindow, and hands each to the
// machine: keys, text, the pointer, the window closed, the display lost. Alt+Enter and F11
// switch between the window and full screen here, and F11 does not reach the program; the
// picture then fits the new size (FitPicture).
void WaitForEvents(int32_t milliseconds);
// From the program thread: a new picture is ready or the program ended, so WaitForEvents returns
// now.
void WakeWindow();
// Shows the picture where it changed, letterboxed at the largest whole scale that fits, or shrunk
// with each window pixel the average of the picture's pixels it covers (FitPicture,
// ScalePicture). Its pixels stay unchanged until the next call, for redrawing the
// whole window when it is exposed or resized.
void ShowFrame(const machine::Frame &frame);
// Puts the host cursor over the picture's pixel (x, y), when it is over the window.
void WarpCursor(int16_t x, int16_t y);
// Starts the speaker's sound: the device pulls its samples from FillSpeakerSamples. Silence
// where there is no audio device. Called at the first tone, never with KORVENA_SOUND=off.
void OpenAudio();
// Shows the error that ended the program in a message box over the window and returns once it is
// answered; says on stderr when it cannot.
void ShowEndMessage(std::string_view title, const std::string &message);
// Takes the window off the screen at once, from the window's own thread, when the program is
// about to end however long its last system call takes.
void HideWindow();
// Closes the audio device, the window and the connection to the display.
void CloseWindow();

} // namespace backend

namespace machine {

// --- What the machine gives a back end ---

// The display's size: where the picture lies in a window's output of the given size. The largest
// whole scale at which it fits, centred with black around it; in an output smaller than the
// picture, shrunk to fit at 4:3 (and, drawn, averaged: ScalePicture).
struct PictureFit {
    PixelRect Picture; // in the output
    // The picture's pixel under an output pixel (outside the picture: beyond its edge).
    int ScreenX(int outputX) const;
    int ScreenY(int outputY) const;
    // The output pixel at the centre of a picture's pixel.
    int OutputX(int screenX) const;
    int OutputY(int screenY) const;
};
PictureFit FitPicture(int outputWidth, int outputHeight);
// Draws the part of the picture in changed (picture pixels) into a 32-bit output of pitch pixels a
// row, in the output's values for the 16 palette indices; returns the output rectangle it drew.
// At a whole scale each output pixel is one of those values; shrunk, the average of the values of
// the picture's pixels it covers, byte by byte: so each of the output's channels must be a byte
// of its own (a format of four 8-bit channels, its alpha or padding byte constant).
PixelRect ScalePicture(const uint8_t *pixels, const PixelRect &changed, const PictureFit &fit,
                       const uint32_t colours[16], uint32_t *output, std::size_t pitch);

// Keys that are not plain characters; printable characters arrive as text (FeedKeys).
enum class HostKey : uint8_t {
    Escape,
    Enter,
    Backspace,
    Tab,
    Space,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};
// The bytes a key puts into the buffer: one character, or 0 and the PC scan code.
std::string_view KeyBytes(HostKey key);
// The cursor key printed under a keypad legend ('0'-'9', '.'), which the key is with Num Lock off;
// none for 5. With Num Lock on the digit arrives as text instead.
std::optional<HostKey> KeypadKey(char legend);
// As many key bytes as a real keyboard buffer holds from the host; more are dropped whole.
constexpr std::size_t HostKeyBufferLimit = 32;
// Keys typed: all of bytes into the key buffer, or nothing when it is too full.
bool FeedKeys(std::string_view bytes);

// The host pointer over the picture, in its pixels (clamped here); motion counts as mickeys.
void MovePointer(int32_t x, int32_t y);
// A button (1 left, 2 right, 4 middle) went down or up; a press is kept until it was read.
void PressButton(uint16_t button, bool down);
// The window lost the focus: no button is held any more.
void ReleaseAllButtons();

// The speaker's tone as square-wave samples at rate; a tone that was stopped before it was heard
// still plays for as long as it lasted. Called from the audio device's thread.
void FillSpeakerSamples(int16_t *samples, std::size_t count, int32_t rate);

// The window was closed: it goes off the screen at once (HideWindow) and the program ends with 0
// (a test file being written is removed, the snapshot taken), as soon as no call of it is blocked
// in the system (a write to a stalled drive ends the process only when it returns).
[[noreturn]] void WindowClosed();
// The display is gone (its server ended, the window destroyed under the program): the program
// ends at once with 1.
[[noreturn]] void DisplayLost();

} // namespace machine
