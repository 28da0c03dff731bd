// The exit door and the about screen.
#include "shell/exit_door.h"

#include <string>

#include "mouse/mouse.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/run_error.h"
#include "shell/app_state.h"
#include "shell/doors.h"

const AboutLine AboutLines[14] = {
    {92, 130, "Korvena is program for Disk-device benchmarking."},
    {87, 148, "It times how fast the floppy, the hard disk and"},
    {81, 166, "the CD-ROM drive read and write, in one long run"},
    {76, 182, "and at random places, and shows bytes per second."},
    {35, 200, "Point at an icon on the top bar: the line below it tells what it does."},
    {37, 218, "A left click on Floppy, Hard-disk or CD-ROM opens the door of that drive;"},
    {50, 234, "a left click on a test in the door runs it, and Space closes the results."},
    {55, 250, "Hold the right button and move the mouse to drag the door elsewhere."},
    {60, 264, "Setup: '+' and '-' change the size of the hard-disk test file, Space takes"},
    {60, 280, "it, Esc leaves; then type the drive letters of the hard disk and CD-ROM."},
    {60, 295, "The tests leave their files, testfile.tmp, in the root of each disk."},
    {60, 310, "EXIT asks first: left button or y leaves, right button or n stays."},
    {60, 326, "Made by the Korvena developers for Linux, 2026; free to use and share."},
    {60, 342, "Press any key to go back to the main screen."},
};

namespace {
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
    // The first reading comes at once: a left button still held from the click means yes.
    for (;;) {
        int16_t buttons = 0, x = 0, y = 0;
        MouseGetState(buttons, x, y);
        if (buttons == 1)
            Halt(0);
        if (buttons == 2)
            break;
        if (KeyPressed()) {
            const char key = ReadKey();
            if (key == 'y')
                Halt(0);
            if (key == 'n')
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
    OutTextXY(210, 85, "by its developers");
    SetTextStyle(SansSerifFont, HorizDir, 1);
    OutTextXY(215, 111, "the Korvena developers, Linux edition, 2026");
    OutTextXY(285, 67, "a disk benchmark");
    SetColor(Blue);
    for (const AboutLine &line : AboutLines)
        OutTextXY(line.X, line.Y, line.Text);
    ReadKey();
    Sound(1000);
    Delay(10);
    NoSound();
}
