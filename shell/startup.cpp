// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Start-up in its fixed order, the main body and the main loop.
#include "shell/startup.h"

#include <cstdio>

#include "appstate/app_state.h"
#include "engine3d/engine.h"
#include "engine3d/intro.h"
#include "mouse/mouse.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/services.h"
#include "platform/runtime/errors/run_error.h"
#include "shell/doors.h"
#include "shell/main_screen.h"
#include "shell/pointer.h"

namespace {
void CheckCoprocessor() {
    if (CoprocessorPresent())
        return;
    std::fputs("Numeric co-processor required\r\n", stdout);
    std::fflush(stdout);
    Halt(255);
}
} // namespace

void RunMainLoop() {
    App.ShownStatusIndex = 0;
    ForgetMenuKeys();
    DrawMainScreen();
    DropWaitingKeys(); // typed before the main screen was seen: not for it
    for (uint16_t pass = 1; pass <= MainLoopPasses; ++pass) {
        // The pointer step reads the keys, and ends a run whose standard input has ended once
        // it has read every key that input gave.
        PointerStep();
        RefreshDoor();
        RefreshStatusLine();
    }
}

void KorvenaMain() {
    CheckCoprocessor();
    // The keyboard and text services need no start-up of their own here.
    MouseInit();
    ResetGraphics();
    // Resets the mouse in text mode and enters the 640 x 480, 16-colour mode.
    EngineInit();

    PlayIntro(); // a key that ends it stays waiting for the next reader
    InitAppState();
    // Again in the graphics mode: the driver's own defaults for it replace the engine's ratio
    // and position.
    MouseReset();
    RunMainLoop();
    ReadLn();
}
