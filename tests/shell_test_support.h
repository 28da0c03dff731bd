// What the shell's suites share: pixels of the headless framebuffer and the program's state as
// the main loop finds it before its first pass.
#pragma once

#include <cstdint>

#include "mouse/mouse.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "shell/app_state.h"
#include "shell/main_screen.h"

namespace shell_test {

inline uint8_t Pixel(int x, int y) { return FramebufferPixels()[y * ScreenWidth + x]; }

// Whether any pixel in the box (both corners included) has that colour.
inline bool AnyPixel(int x1, int y1, int x2, int y2, uint8_t colour) {
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (Pixel(x, y) == colour)
                return true;
    return false;
}

// The state after start-up on the current headless machine: defaults, the mouse reset, the main
// screen drawn with no status text shown yet.
inline void StartShell() {
    MouseInit();
    ClearAppState();
    InitAppState();
    MouseReset();
    ShownStatusIndex = 0;
    DrawMainScreen();
}

} // namespace shell_test
