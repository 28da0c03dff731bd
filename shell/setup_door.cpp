// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The setup door.
#include "shell/setup_door.h"

#include <string>

#include "appstate/app_state.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/services.h"
#include "platform/runtime/core/real.h"
#include "platform/runtime/core/str.h"
#include "shell/doors.h"

namespace {
constexpr char Space = ' ';
constexpr char Escape = 27;

void DrawSetupFrame(const DoorGeometry &d) {
    auto at = [](int32_t v) { return Coordinate(v); };
    SetFillStyle(SolidFill, Magenta);
    SetColor(Blue);
    Bar(at(d.X), at(d.Y), at(d.X + d.W), at(d.Y + d.H));
    Rectangle(at(d.X), at(d.Y), at(d.X + d.W), at(d.Y + d.H));
    SetFillStyle(SolidFill, Blue);
    Bar(at(d.X), at(d.Y), at(d.X + d.W), at(d.Y + 25));
    SetTextStyle(SansSerifFont, HorizDir, 1);
    SetColor(Yellow);
    OutTextXY(at(d.X + 2), at(d.Y + 2), "Setup door");
    // The sunken frame of the size bar.
    SetColor(LightGray);
    Rectangle(at(d.X + 40), at(d.Y + 50), at(d.X + 260), at(d.Y + 76));
    SetColor(DarkGray);
    Rectangle(at(d.X + 41), at(d.Y + 51), at(d.X + 259), at(d.Y + 75));
    SetColor(White);
    // The innermost line of the frame. SetupDoor fills from offset (43, 53) down to 73, just
    // inside it, so erasing the bar leaves the top, left and bottom lines whole.
    Rectangle(at(d.X + 42), at(d.Y + 52), at(d.X + 258), at(d.Y + 74));
    SetColor(Yellow);
    SetTextStyle(DefaultFont, HorizDir, 1);
    OutTextXY(at(d.X + 10), at(d.Y + 40),
              "Size of Hard disk test file (default 6.5 MB) (use +/- and Space)");
}

// Draws in the colour and font in force: DrawSetupFrame must have run first, as it ends on yellow
// and the default font.
void Text(const DoorGeometry &d, int32_t dx, int32_t dy, const std::string &text) {
    OutTextXY(Coordinate(d.X + dx), Coordinate(d.Y + dy), text);
}
} // namespace

void SetupDoor() {
    const DoorGeometry d = DoorPlace();
    auto at = [](int32_t v) { return Coordinate(v); };
    DrawSetupFrame(d);

    Real size = SetupStartSize;
    // One pixel for each million bytes: 26000000 gives 26, a bar from d.X + 43 to d.X + 69.
    int16_t width = int16_t(Round(size / 1000000));
    char key = 0;
    while (key != Space) {
        SetFillStyle(LtSlashFill, Blue);
        Bar(at(d.X + 43), at(d.Y + 53), at(d.X + 43 + width), at(d.Y + 73));
        Text(d, 43, 85, Str(Round(size)) + " bytes");
        key = ReadKey();
        SetFillStyle(SolidFill, Magenta);
        // Erased with the width it was drawn with, so this has to come before width follows the
        // new size.
        Bar(at(d.X + 43), at(d.Y + 53), at(d.X + 43 + width), at(d.Y + 73));
        Bar(at(d.X + 43), at(d.Y + 85), at(d.X + 210), at(d.Y + 130));
        // Raised before the key acts: a "-" may show a size under the floor until the next key.
        // Space passes here too, so the size taken is never below SetupFloorSize.
        if (size < SetupFloorSize)
            size = SetupFloorSize;
        // Doubling stops below 2 GiB: the text and HddBlocks stay true to the size.
        if (key == '+' && size * 2 <= SetupLargestSize)
            size = size * 2;
        if (key == '-')
            size = size / 2;
        // Leaves the settings in App as they were.
        if (key == Escape)
            return;
        width = int16_t(Round(size / 1000000));
    }

    // Kept in 16 bits: SetupLargestSize / IoBlockSize must not round to more than 65535, or the
    // count wraps. Esc at a later question does not undo it.
    App.HddBlocks = uint16_t(Round(size / IoBlockSize));
    Text(d, 15, 120, "Enter letter for Hard Disk (c\\d\\e\\f...)");
    const char hdd = ReadKey();
    Text(d, 15, 134, std::string("HDD is ") + hdd);
    if (hdd == Escape)
        return;
    Text(d, 15, 150, "Enter letter for CD-ROM");
    const char cd = ReadKey();
    Text(d, 15, 165, std::string("CD-ROM is ") + cd);
    if (cd == Escape)
        return;
    // Both letters are stored together, after the second answer, so Esc at either question keeps
    // the old pair.
    App.CdLetter = cd;
    App.HddLetter = hdd;
    Text(d, 10, 190, "Press a key to continue...");
    ReadKey();
}
