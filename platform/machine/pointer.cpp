// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The pointer device behind interrupt 33h, fed by the host pointer or a test script.
//
// Interrupt 33h as served here (function in AX on entry):
//   0    reset and status: AX = FFFFh, BX = 3 buttons with a device, AX = 0 (nothing else)
//        without one; the pointer goes to the screen centre, the ratio back to 8 x 16 mickeys
//        per 8 pixels, the motion counters are cleared
//   3    buttons and position: BX = buttons (LeftButton, RightButton, MiddleButton: bits 0, 1,
//        2), CX = x, DX = y in screen pixels
//   4    set the position: CX = x, DX = y, clamped to the screen
//   5    press data: BX = button (0 left, 1 right, 2 middle) on entry; AX = buttons as for
//        function 3, BX = that button's presses since the previous call for it (the count is then
//        cleared), CX, DX = the position of its last press
//   0Bh  motion counters: CX, DX = signed mickeys counted since the previous call; the counters
//        are then cleared
//   0Fh  mickey ratio: CX, DX = horizontal and vertical mickeys per 8 pixels
// Other functions, and every function without a device, leave the registers as they are.
#include <algorithm>
#include <mutex>

#include "platform/graphics/graphics.h"
#include "platform/machine/backend.h"
#include "platform/machine/machine_internal.h"
#include "platform/machine/script.h"
#include "platform/machine/services.h"

namespace {

struct PointerDevice {
    std::mutex Mutex; // the window thread moves the pointer while the program reads it
    machine::PointerState State;
    uint16_t Latched = 0; // buttons pressed since the last read, so a short click is not lost
    // Presses of each button since function 5 last asked for it, and where the last one was.
    uint16_t Presses[3] = {};
    int16_t PressX[3] = {}, PressY[3] = {};
    // Motion in eighths of a mickey not yet counted, so slow movement adds up.
    int32_t RemainderX = 0, RemainderY = 0;
    bool WarpPending = false;
};
PointerDevice pointer;

// Pixels times the ratio gives eighths of a mickey; whole mickeys go to the counter.
void CountMotion(int32_t pixels, uint16_t ratio, int32_t &remainder, int32_t &mickeys) {
    remainder += pixels * ratio;
    int32_t whole = remainder / 8;
    mickeys += whole;
    remainder -= whole * 8;
}

// Call with the mutex held.
void MoveTo(int32_t x, int32_t y, bool countMotion) {
    machine::PointerState &state = pointer.State;
    int16_t newX = static_cast<int16_t>(std::clamp<int32_t>(x, 0, ScreenWidth - 1));
    int16_t newY = static_cast<int16_t>(std::clamp<int32_t>(y, 0, ScreenHeight - 1));
    if (countMotion) {
        CountMotion(newX - state.X, state.RatioX, pointer.RemainderX, state.MickeysX);
        CountMotion(newY - state.Y, state.RatioY, pointer.RemainderY, state.MickeysY);
    }
    state.X = newX;
    state.Y = newY;
}

void ClearPresses() {
    for (int button = 0; button < 3; ++button) {
        pointer.Presses[button] = 0;
        pointer.PressX[button] = pointer.PressY[button] = 0;
    }
}

void SetButtons(uint16_t buttons) {
    const uint16_t pressed = buttons & ~pointer.State.Buttons;
    pointer.Latched |= pressed;
    for (int button = 0; button < 3; ++button)
        if (pressed & (1u << button)) {
            if (pointer.Presses[button] != UINT16_MAX)
                ++pointer.Presses[button];
            pointer.PressX[button] = pointer.State.X;
            pointer.PressY[button] = pointer.State.Y;
        }
    pointer.State.Buttons = buttons;
}

void ServeMouse(Registers &registers) {
    machine::PointerState &state = pointer.State;
    // No device: nothing answers, so a reset keeps AX = 0 and reads as "no driver".
    if (!state.Present)
        return;
    switch (registers.AX) {
    case 0x00:
        registers.AX = 0xFFFF;
        registers.BX = 3;
        MoveTo(ScreenWidth / 2, ScreenHeight / 2, false);
        state.RatioX = 8;
        state.RatioY = 16;
        state.MickeysX = state.MickeysY = 0;
        pointer.RemainderX = pointer.RemainderY = 0;
        pointer.Latched = 0;
        ClearPresses();
        pointer.WarpPending = true;
        break;
    case 0x03:
        registers.BX = state.Buttons | pointer.Latched;
        pointer.Latched = 0;
        registers.CX = static_cast<uint16_t>(state.X);
        registers.DX = static_cast<uint16_t>(state.Y);
        break;
    case 0x04:
        MoveTo(static_cast<int16_t>(registers.CX), static_cast<int16_t>(registers.DX), false);
        pointer.WarpPending = true;
        break;
    case 0x05: {
        const uint16_t button = registers.BX;
        registers.AX = state.Buttons | pointer.Latched;
        if (button < 3) {
            registers.BX = pointer.Presses[button];
            registers.CX = static_cast<uint16_t>(pointer.PressX[button]);
            registers.DX = static_cast<uint16_t>(pointer.PressY[button]);
            pointer.Presses[button] = 0;
        } else {
            registers.BX = 0;
        }
        break;
    }
    case 0x0B:
        // The driver's counters are 16-bit words.
        registers.CX = static_cast<uint16_t>(state.MickeysX);
        registers.DX = static_cast<uint16_t>(state.MickeysY);
        state.MickeysX = state.MickeysY = 0;
        break;
    case 0x0F:
        state.RatioX = registers.CX;
        state.RatioY = registers.DX;
        break;
    default:
        break;
    }
}

} // namespace

void Intr(uint8_t number, Registers &registers) {
    if (number != 0x33)
        return;
    machine::Poll();
    std::lock_guard lock(pointer.Mutex);
    ServeMouse(registers);
}

namespace machine {

void ResetPointer(bool present) {
    std::lock_guard lock(pointer.Mutex);
    pointer.State = PointerState{};
    pointer.State.Present = present;
    pointer.Latched = 0;
    ClearPresses();
    pointer.RemainderX = pointer.RemainderY = 0;
    pointer.WarpPending = false;
}

void MovePointer(int32_t x, int32_t y) {
    std::lock_guard lock(pointer.Mutex);
    MoveTo(x, y, true);
}

void PressButton(uint16_t button, bool down) {
    std::lock_guard lock(pointer.Mutex);
    SetButtons(down ? pointer.State.Buttons | button : pointer.State.Buttons & ~button);
}

void ReleaseAllButtons() {
    std::lock_guard lock(pointer.Mutex);
    SetButtons(0);
}

bool TakeWarpRequest(int16_t &x, int16_t &y) {
    std::lock_guard lock(pointer.Mutex);
    if (!pointer.WarpPending)
        return false;
    pointer.WarpPending = false;
    x = pointer.State.X;
    y = pointer.State.Y;
    return true;
}

} // namespace machine

namespace headless {

void SetPointer(int16_t x, int16_t y, uint16_t buttons) {
    std::lock_guard lock(pointer.Mutex);
    MoveTo(x, y, true);
    SetButtons(buttons);
}

void SetPointerPresent(bool present) {
    std::lock_guard lock(pointer.Mutex);
    pointer.State.Present = present;
}

machine::PointerState Pointer() {
    std::lock_guard lock(pointer.Mutex);
    return pointer.State;
}

} // namespace headless
