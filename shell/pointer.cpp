// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The pointer step, the hotspots and the click dispatch.
#include "shell/pointer.h"

#include <string>

#include "appstate/app_state.h"
#include "bench/devices.h"
#include "engine3d/frame_timer.h"
#include "mouse/mouse.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/services.h"
#include "shell/doors.h"
#include "shell/exit_door.h"
#include "shell/keys.h"
#include "shell/main_screen.h"
#include "shell/setup_door.h"

namespace {
bool OverIcon(const IconRow &row, int16_t x, int16_t y) {
    return row.Left < x && x < row.Right && y < 75;
}
bool OverBanner(int16_t x, int16_t y) { return 280 < x && x < 585 && y < 75; }
bool OverExit(int16_t x, int16_t y) { return x < 70 && y < 75; }
bool OverSetup(int16_t x, int16_t y) { return x > 585 && y < 75; }

// Visits the block under the pointer in its fixed order: column by column, top to bottom.
template <typename Visit> void ForEachBlockPixel(int16_t x, int16_t y, Visit visit) {
    int entry = 1;
    for (int32_t cx = x - 4; cx <= x + 5; ++cx)
        for (int32_t cy = y; cy <= y + 10; ++cy)
            visit(int16_t(cx), int16_t(cy), App.PointerBackup[entry++]);
}

void DrawArrow(int16_t x, int16_t y) {
    SetColor(Red);
    Line(x, y, x + 4, y + 9);
    Line(x + 4, y + 10, x - 4, y + 9);
    Line(x, y, x - 4, y + 9);
    SetFillStyle(SolidFill, Red);
    FloodFill(x, y + 3, Red);
}

void DragDoor() {
    int16_t buttons = RightButton, x = 0, y = 0;
    while (buttons == RightButton) {
        int16_t dx = 0, dy = 0;
        MouseGetState(buttons, x, y);
        MouseMotion(dx, dy);
        // Integer division truncates toward zero, and the fields wrap modulo 65536.
        App.DoorRect.X = static_cast<uint16_t>(App.DoorRect.X + dx / 3);
        App.DoorRect.Y = static_cast<uint16_t>(App.DoorRect.Y + dy / 3);
        DrawDoor();
        IdleWait(); // the CPU back between the mouse's polls
    }
    DrawMainScreen();
    // Through "main" so that the second refresh sees a change and draws the door anew.
    const std::string mode(App.DoorMode.View());
    App.DoorMode = "main";
    RefreshDoor();
    App.DoorMode = mode;
    RefreshDoor();
}
} // namespace

uint16_t HotspotStatus(int16_t x, int16_t y) {
    uint16_t status = 0;
    for (int row = 1; row <= 3; ++row)
        if (OverIcon(App.IconTable[row], x, y))
            status = App.IconTable[row].Status;
    // Later tests win: the banner over the CD-ROM icon's right end.
    if (OverBanner(x, y))
        status = AboutStatus;
    if (OverExit(x, y))
        status = ExitStatus;
    if (OverSetup(x, y))
        status = SetupStatus;
    return status;
}

void PointerStep() {
    int16_t buttons = 0, x = NoMouseX, y = NoMouseY;
    MouseGetState(buttons, x, y);
    ForEachBlockPixel(x, y, [](int16_t cx, int16_t cy, uint8_t &saved) {
        saved = static_cast<uint8_t>(GetPixel(cx, cy));
    });
    DrawArrow(x, y);
    FrameTimer(1);
    ForEachBlockPixel(x, y,
                      [](int16_t cx, int16_t cy, uint8_t &saved) { PutPixel(cx, cy, saved); });
    if (uint16_t status = HotspotStatus(x, y))
        App.StatusIndex = status;
    // A key that stands for a click makes it here, in the pointer's stead, as from a pointer
    // come to the hotspot first: its status line shown, then the click dispatched.
    if (const std::optional<ScreenPoint> at = MainScreenKey(x, y)) {
        buttons = LeftButton;
        x = at->X;
        y = at->Y;
        App.StatusIndex = HotspotStatus(x, y);
        RefreshStatusLine();
    }
    DispatchClick(buttons, x, y);
}

void DispatchClick(int16_t buttons, int16_t x, int16_t y) {
    bool exitRequest = false;
    if (buttons == LeftButton) {
        for (int row = 1; row <= 3; ++row)
            if (const BenchTest *test = TestOfIcon(row); test && OverIcon(App.IconTable[row], x, y))
                App.DoorMode = test->Mode;
        if (OverBanner(x, y))
            App.DoorMode = "about";
        if (OverExit(x, y))
            exitRequest = true;
        // The press has opened what it was meant for; held on, it opens nothing more, neither
        // here nor on the screen it brought up.
        if (HotspotStatus(x, y) != 0)
            MousePressUsed(LeftButton);
    }
    // Served on every pass while a drive door is open, whatever the buttons.
    if (IsDriveMode(App.DoorMode))
        TestMenu();
    if (buttons == LeftButton && OverSetup(x, y))
        SetupDoor();
    if (buttons == LeftButton && OverBanner(x, y))
        AboutScreen();
    if (exitRequest) {
        App.ModeBeforeExit = App.DoorMode;
        App.DoorMode = "maina";
        ExitDoor();
    }
    if (buttons == RightButton)
        DragDoor();
}
