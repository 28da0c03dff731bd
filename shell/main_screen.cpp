// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The main screen and the status line.
#include "shell/main_screen.h"

#include "appstate/app_state.h"
#include "platform/graphics/graphics.h"

// Paints the top bar over a cleared screen and, separately, the status text below it. The drawing
// steps share the device's current colour, fill and font, so their order in DrawMainScreen matters
// as much as their coordinates. Clearing the screen also wipes the status line but leaves
// ShownStatusIndex alone; a caller that needs the text back sets that to 0, as RunMainLoop does.
const char *const BannerCredit = "the Korvena developers";
const char *const BannerEdition = "Linux edition, 2026";

namespace {
void DrawIcons() {
    SetColor(Blue);
    SetFillStyle(SolidFill, Blue);
    Bar(70, 30, 100, 65); // floppy body
    SetFillStyle(SolidFill, Black);
    FillEllipse(85, 45, 5, 5); // hub
    Bar(97, 36, 100, 39);      // notch
    SetColor(Black);
    SetFillStyle(SolidFill, LightGreen);
    Bar(150, 30, 185, 65); // hard-disk body
    SetFillStyle(SolidFill, Black);
    FillEllipse(168, 53, 4, 4);
    SetTextStyle(DefaultFont, HorizDir, 1);
    OutTextXY(158, 40, "HDD");
    SetFillStyle(SolidFill, LightGray);
    // Starts the ring cycle below, which moves on only from light gray, dark gray or white; any
    // other colour would stay for all the rings.
    SetColor(LightGray);
    // The disc: each ring's colour follows from the one before, read back from the device.
    for (uint16_t radius = 7; radius <= 19; ++radius) {
        Circle(250, 50, radius);
        // The else branches allow one step per ring; separate tests would run through all three
        // colours and end on light gray again. Radius 7 is light gray, 8 dark gray, 9 white, and
        // so on to 19, light gray again.
        if (GetColor() == LightGray)
            SetColor(DarkGray);
        else if (GetColor() == DarkGray)
            SetColor(White);
        else if (GetColor() == White)
            SetColor(LightGray);
    }
}

void DrawExitDoorIcon() {
    SetColor(Brown);
    SetFillStyle(SolidFill, Brown);
    auto leaf = [] {
        Line(10, 15, 17, 12);
        Line(17, 12, 17, 55);
        Line(17, 55, 10, 50);
        Line(10, 50, 10, 15);
    };
    // Drawn in brown first because the fill stops at brown: the outline has to be closed in that
    // colour. The black outline comes after both fills.
    leaf();
    FloodFill(13, 20, Brown);
    Rectangle(10, 15, 28, 50);
    FloodFill(25, 20, Brown);
    SetColor(Black);
    leaf();
    Line(18, 15, 28, 15);
    Line(28, 15, 28, 50);
    Line(28, 50, 18, 50);
    Line(28, 50, 22, 44); // inner edges of the opening
    Line(22, 44, 18, 44);
    Line(22, 44, 22, 15);
    Line(13, 30, 15, 31); // knob
    SetTextStyle(DefaultFont, HorizDir, 1);
    OutTextXY(8, 58, "EXIT");
}

void DrawBarLinesAndLabels() {
    SetColor(Red);
    Line(0, 0, 639, 0);
    Line(639, 0, 639, 479);
    Line(639, 479, 0, 479);
    Line(0, 479, 0, 0);
    // This line and those at x 280 and 585 match the limits in the hotspot tests of pointer.cpp,
    // so they have to move together.
    Line(0, 75, 639, 75);
    Line(110, 0, 110, 75);
    Line(195, 0, 195, 75);
    Line(280, 0, 280, 75);
    Line(50, 0, 50, 75);
    SetColor(Yellow);
    // These labels use the default font left by DrawExitDoorIcon, so they come before the change
    // to sans-serif for the banner.
    OutTextXY(55, 10, "Floppy");
    OutTextXY(113, 10, "Hard-disk");
    OutTextXY(200, 10, "CD-ROM");
    SetTextStyle(SansSerifFont, HorizDir, 1);
    OutTextXY(290, 5, "KORVENA written by ");
    OutTextXY(350, 25, BannerCredit);
    OutTextXY(380, 45, BannerEdition);
}

void DrawSetupIcon() {
    SetColor(Red);
    SetFillStyle(SolidFill, Yellow);
    // Puts back the default font after the banner's sans-serif.
    SetTextStyle(DefaultFont, HorizDir, 1);
    Line(585, 1, 585, 75);
    SetColor(Yellow);
    OutTextXY(591, 12, "Setup");
    Bar(592, 24, 600, 60);
    SetFillStyle(SolidFill, LightGreen);
    Bar(605, 40, 613, 60);
    SetFillStyle(SolidFill, Magenta);
    Bar(618, 27, 626, 60);
}
} // namespace

void DrawMainScreen() {
    SetFillStyle(SolidFill, DarkGray);
    Bar(0, 0, 639, 479);
    DrawIcons();
    DrawExitDoorIcon();
    DrawBarLinesAndLabels();
    DrawSetupIcon();
}

void RefreshStatusLine() {
    if (App.StatusIndex == App.ShownStatusIndex)
        return;
    SetFillStyle(SolidFill, LightGray);
    SetTextStyle(SansSerifFont, HorizDir, 1);
    SetColor(Black);
    Bar(2, 80, 637, 104);
    // A cleared bar under every text, so a shorter one leaves nothing of a longer one behind.
    OutTextXY(10, 80, App.StatusTexts[App.StatusIndex]);
    App.ShownStatusIndex = App.StatusIndex;
}
