// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The mouse driver interface: the program's only way to the mouse, through Intr 33h.
#pragma once

#include <cstdint>

struct MouseRegisters {
    uint16_t AX, BX, CX, DX;
};

// The interface's state, one instance for the whole run.
struct MouseState {
    MouseRegisters MouseRegs; // the last driver call's registers; BX doubles as a scratch word
    bool MouseEnabled;        // driver calls are made only while it is true
    bool MousePresent;        // a driver answered the last reset
    uint8_t MouseShift;       // bits by which x is shifted in video mode 13h
    uint16_t UsedButtons;     // buttons whose press has started something (MousePressUsed)
};
extern MouseState Mouse;

// Start-up state of the interface: driver calls disabled.
void MouseInit();
void MouseCall(uint16_t &ax, uint16_t &bx, uint16_t &cx, uint16_t &dx);
uint16_t MouseReset();
// Buttons and position. A button whose press has already started something reads as up until
// it is released or pressed anew, so each press acts once, on the screen it was meant for.
void MouseGetState(int16_t &buttons, int16_t &x, int16_t &y);
// The press of these buttons that is down now (or was, since the last reading) has started
// something: a door, a test, a screen, an answer.
void MousePressUsed(uint16_t buttons);
// Presses of one button (0 left, 1 right, 2 middle) since the previous call for it.
uint16_t MousePresses(uint16_t button);
void MouseMoveTo(int16_t x, int16_t y);
void MouseMotion(int16_t &horizontal, int16_t &vertical);
void MouseSetRatio(int16_t horizontal, int16_t vertical);
uint8_t BiosVideoMode();
