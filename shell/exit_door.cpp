// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The exit door and the about screen.
#include "shell/exit_door.h"

#include <string>

#include "appstate/app_state.h"
#include "mouse/mouse.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/services.h"
#include "platform/runtime/errors/run_error.h"
#include "shell/doors.h"

const AboutLine AboutLines[14] = {
    {92, 130, "Korvena is program for Disk-device benchmarking."},
    {87, 148, "It times the floppy, hard disk and CD-ROM"},
    {81, 166, "reading and writing, in order and at random,"},
    {76, 182, "and shows each figure in bytes per second."},
    {35, 200, "Point at an icon on the top bar to see what it does."},
    {37, 218, "Left click a drive icon to open its door, then a test;"},
    {50, 234, "the results stay until Space. Hold the right button"},
    {55, 250, "and move the mouse to drag the door elsewhere."},
    {60, 264, "Setup: + and - set the hard-disk file size,"},
    {60, 280, "Space takes it, Esc leaves; then type the letters"},
    {60, 295, "of the hard disk and CD-ROM drive to measure."},
    {60, 310, "EXIT: left button or y quits; right, n or Esc stays."},
    {60, 326, "Every figure is the device's own, not the cache's."},
    {60, 342, "Press any key to return to the main screen."},
};

namespace {
constexpr char Escape = 27;

void DrawExitPanel() {
    SetFillStyle(SolidFill, LightGray);
    Bar(300, 180, 500, 340);
    SetColor(Blue);
    SetFillStyle(SolidFill, DarkGray);
    Bar(330, 300, 375, 325); // the answer boxes
    Bar(410, 300, 455, 325);
    Rectangle(300, 180, 500, 340);
    Rectangle(300, 181, 499, 339);
    SetFillStyle(SolidFill, Blue);
    Bar(300, 180, 499, 203);
    // No text style of its own: the status line's sans-serif font is in force.
    SetColor(Yellow);
    OutTextXY(304, 182, "EXIT DOOR");
    SetColor(Red);
    OutTextXY(310, 220, "Do you really ?");
    OutTextXY(336, 301, "Yes");
    OutTextXY(416, 301, "No");
    SetColor(Black);
    Rectangle(330, 300, 375, 325);
    Rectangle(410, 300, 455, 325);
}
} // namespace

void ExitDoor() {
    const std::string modeToRestore(App.ModeBeforeExit.View());
    // Leaves LastDoorMode at "main", so the refresh on cancel redraws an open drive door.
    App.DoorMode = "main";
    RefreshDoor();
    DrawExitPanel();
    // The click on EXIT has been used: its button, still held, reads as up, so only a new press
    // answers.
    for (;;) {
        int16_t buttons = 0, x = 0, y = 0;
        MouseGetState(buttons, x, y);
        if (buttons == LeftButton)
            Halt(0);
        if (buttons == RightButton) {
            MousePressUsed(RightButton); // the answer, not the start of a drag
            break;
        }
        if (KeyPressed()) {
            const char key = ReadKey();
            if (key == 'y')
                Halt(0);
            // Esc says no, as it cancels every question on a desktop.
            if (key == 'n' || key == Escape)
                break;
        }
        IdleWait();
    }
    App.DoorMode = modeToRestore;
    RefreshDoor();
}

void AboutScreen() {
    SetColor(Yellow);
    SetFillStyle(SolidFill, Yellow);
    FillEllipse(320, 240, 300, 200);
    SetTextStyle(SansSerifFont, HorizDir, 3);
    FillEllipse(320, 400, 310, 135); // its lower part falls below the screen
    SetColor(Black);
    OutTextXY(234, 50, "KORVENA");
    OutTextXY(210, 85, "made by its team");
    SetTextStyle(SansSerifFont, HorizDir, 1);
    OutTextXY(215, 111, "Linux edition 2026");
    OutTextXY(285, 67, "was"); // lower case without ascenders: clear of the title
    SetColor(Blue);
    for (const AboutLine &line : AboutLines)
        OutTextXY(line.X, line.Y, line.Text);
    ReadKey();
    Sound(1000);
    Delay(10);
    NoSound();
}
