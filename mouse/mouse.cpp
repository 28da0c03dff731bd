// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The mouse driver interface: reset, buttons and position, motion, ratio, through Intr 33h.
// The driver's functions 0, 3, 4, 0Bh and 0Fh and their registers are stated beside the device
// that serves them (platform/machine/pointer.cpp).
#include "mouse/mouse.h"

#include <cmath>

#include "platform/machine/services.h"

MouseState Mouse{};

namespace {
constexpr uint8_t MouseInterrupt = 0x33;
constexpr uint8_t Mode13h = 0x13;

// Calls the driver with 16-bit words whose callers hold them as signed values.
void MouseCallSigned(uint16_t function, int16_t &bx, int16_t &cx, int16_t &dx) {
    uint16_t b = static_cast<uint16_t>(bx), c = static_cast<uint16_t>(cx),
             d = static_cast<uint16_t>(dx);
    Mouse.MouseRegs.AX = function;
    MouseCall(Mouse.MouseRegs.AX, b, c, d);
    bx = static_cast<int16_t>(b), cx = static_cast<int16_t>(c), dx = static_cast<int16_t>(d);
}
} // namespace

void MouseInit() { Mouse = {}; }

void MouseCall(uint16_t &ax, uint16_t &bx, uint16_t &cx, uint16_t &dx) {
    if (!Mouse.MouseEnabled)
        return;
    Registers registers;
    registers.AX = ax, registers.BX = bx, registers.CX = cx, registers.DX = dx;
    Intr(MouseInterrupt, registers);
    ax = registers.AX, bx = registers.BX, cx = registers.CX, dx = registers.DX;
}

uint8_t BiosVideoMode() { return Mem(0x40, 0x49); }

uint16_t MouseReset() {
    Mouse.MouseRegs.AX = 0;
    Mouse.MouseEnabled = true;
    MouseCall(Mouse.MouseRegs.AX, Mouse.MouseRegs.BX, Mouse.MouseRegs.CX, Mouse.MouseRegs.DX);
    Mouse.MousePresent = Mouse.MouseRegs.AX != 0;
    Mouse.UsedButtons = 0; // the driver forgets its presses on a reset
    uint16_t buttons = Mouse.MouseRegs.AX == 0 ? 0 : Mouse.MouseRegs.BX;
    Mouse.MouseEnabled = Mouse.MousePresent;
    if (Mouse.MousePresent && BiosVideoMode() == Mode13h) {
        // The driver centres its pointer on reset: x is 320 when it counts 640 columns in this
        // 320-column mode, 160 when it counts 320.
        int16_t b = static_cast<int16_t>(Mouse.MouseRegs.BX),
                x = static_cast<int16_t>(Mouse.MouseRegs.CX),
                y = static_cast<int16_t>(Mouse.MouseRegs.DX);
        MouseGetState(b, x, y);
        Mouse.MouseRegs.BX = static_cast<uint16_t>(b),
        Mouse.MouseRegs.CX = static_cast<uint16_t>(x),
        Mouse.MouseRegs.DX = static_cast<uint16_t>(y);
        Mouse.MouseShift = static_cast<uint8_t>(std::lround(x / 160.0) - 1);
    }
    return buttons;
}

uint16_t MousePresses(uint16_t button) {
    uint16_t ax = 5, bx = button, cx = 0, dx = 0;
    MouseCall(ax, bx, cx, dx);
    return Mouse.MouseEnabled ? bx : 0;
}

void MousePressUsed(uint16_t buttons) {
    for (uint16_t button = 0; button < 3; ++button)
        if (buttons & (1u << button))
            MousePresses(button); // from here on, a press of it is a new one
    Mouse.UsedButtons |= buttons & (LeftButton | RightButton | MiddleButton);
}

void MouseGetState(int16_t &buttons, int16_t &x, int16_t &y) {
    MouseCallSigned(3, buttons, x, y);
    if (!Mouse.MousePresent)
        buttons = 0;
    // A used press ends when its button is seen up, or when the button went down again since.
    for (uint16_t button = 0; button < 3; ++button) {
        const uint16_t bit = uint16_t(1u << button);
        if ((Mouse.UsedButtons & bit) && (!(uint16_t(buttons) & bit) || MousePresses(button) != 0))
            Mouse.UsedButtons &= uint16_t(~bit);
    }
    if (uint16_t(buttons) & Mouse.UsedButtons)
        buttons = 0;
    if (BiosVideoMode() == Mode13h)
        x = Mouse.MouseShift < 16
                ? static_cast<int16_t>(static_cast<uint16_t>(x) >> Mouse.MouseShift)
                : 0;
}

void MouseMoveTo(int16_t x, int16_t y) {
    int16_t bx = static_cast<int16_t>(Mouse.MouseRegs.BX);
    // A shift of 16 or more (a reset that read x below 80) clears every bit, as it would in
    // 16 bits, instead of an undefined shift.
    x = Mouse.MouseShift < 16 ? static_cast<int16_t>(static_cast<uint16_t>(x) << Mouse.MouseShift)
                              : 0;
    MouseCallSigned(4, bx, x, y);
    Mouse.MouseRegs.BX = static_cast<uint16_t>(bx);
}

void MouseMotion(int16_t &horizontal, int16_t &vertical) {
    int16_t bx = static_cast<int16_t>(Mouse.MouseRegs.BX);
    MouseCallSigned(0x0B, bx, horizontal, vertical);
    Mouse.MouseRegs.BX = static_cast<uint16_t>(bx);
}

void MouseSetRatio(int16_t horizontal, int16_t vertical) {
    int16_t bx = static_cast<int16_t>(Mouse.MouseRegs.BX);
    MouseCallSigned(0x0F, bx, horizontal, vertical);
    Mouse.MouseRegs.BX = static_cast<uint16_t>(bx);
}
