// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The drive doors and their test menu.
#include "shell/doors.h"

#include <string>
#include <utility>

#include "appstate/app_state.h"
#include "bench/devices.h"
#include "bench/dispatch.h"
#include "mouse/mouse.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/services.h"
#include "platform/runtime/drives/drives.h"
#include "shell/main_screen.h"

const ShortString<24> MenuTexts[4] = {"", "Sequental Read", "Random Read", "Full test"};

namespace {
// The bands compare the pointer with DoorRect's unsigned fields as they stand: a door wrapped
// past the top or left edge is drawn at negative coordinates but has no band on the screen.
bool InBand(const DoorRectangle &r, int32_t item, int16_t x, int16_t y) {
    const int32_t left = r.X, top = r.Y;
    return left + 10 < x && x < left + 110 && top + 20 + 25 * item < y && y < top + 40 + 25 * item;
}

uint8_t PointerItem(int16_t x, int16_t y) {
    for (uint8_t j = 1; j <= 3; ++j)
        if (InBand(App.DoorRect, j, x, y))
            return j;
    return 0;
}

// The item the keys underlined (0: none, the pointer chooses) and where the pointer was then.
struct KeyChoice {
    uint8_t Item = 0;
    int16_t X = 0, Y = 0;
    bool Start = false; // Enter: the next TestMenu starts the underlined test
};
KeyChoice keyChoice;
} // namespace

bool IsDriveMode(std::string_view mode) { return TestOfMode(mode) != nullptr; }

DoorGeometry DoorPlace() {
    // A door dragged past the top or left edge wraps to values near 65535: it is drawn that far
    // off the screen, at the negative coordinate.
    return {int16_t(App.DoorRect.X), int16_t(App.DoorRect.Y), App.DoorRect.Width,
            App.DoorRect.Height};
}

void DrawDoor() {
    const BenchTest *test = TestOfMode(App.DoorMode.View());
    if (!test)
        return;
    const DoorGeometry d = DoorPlace();
    SetFillStyle(SolidFill, LightGray);
    SetTextStyle(SansSerifFont, HorizDir, 1);
    Bar(Coordinate(d.X), Coordinate(d.Y), Coordinate(d.X + d.W), Coordinate(d.Y + d.H));
    SetFillStyle(SolidFill, Blue);
    Bar(Coordinate(d.X), Coordinate(d.Y), Coordinate(d.X + d.W), Coordinate(d.Y + 24));
    SetColor(Blue);
    Rectangle(Coordinate(d.X), Coordinate(d.Y), Coordinate(d.X + d.W), Coordinate(d.Y + d.H));
    Rectangle(Coordinate(d.X + 1), Coordinate(d.Y + 1), Coordinate(d.X + d.W - 1),
              Coordinate(d.Y + d.H - 1));
    SetColor(Yellow);
    OutTextXY(Coordinate(d.X + 3), Coordinate(d.Y + 3), test->DoorTitle);
}

void RefreshDoor() {
    if (!(App.DoorMode == App.LastDoorMode)) {
        if (IsDriveMode(App.DoorMode))
            drives::FindDrivesAgain(); // media may have come or gone: the door shows today's drives
        DrawDoor();
    }
    App.LastDoorMode = App.DoorMode;
}

void TestMenu() {
    const DoorGeometry d = DoorPlace();
    SetColor(Magenta);
    // In the text style in force: the door's or the status line's sans-serif font.
    for (int32_t j = 1; j <= 3; ++j)
        OutTextXY(Coordinate(d.X + 25), Coordinate(d.Y + 20 + 25 * j), MenuTexts[j]);
    Rectangle(Coordinate(d.X + App.DoorRect.Width / 3), Coordinate(d.Y + 35),
              Coordinate(d.X + d.W - 10), Coordinate(d.Y + d.H - 10));
    // Without a mouse the pointer stays where the keys' choice saw it.
    int16_t buttons = 0, x = keyChoice.X, y = keyChoice.Y;
    MouseGetState(buttons, x, y);
    // The pointer takes the choice back once it moves or clicks.
    if (keyChoice.Item != 0 && (x != keyChoice.X || y != keyChoice.Y || buttons != 0))
        keyChoice.Item = 0;
    const uint8_t keyItem = keyChoice.Item;
    const bool keyStart = std::exchange(keyChoice.Start, false);
    for (uint8_t j = 1; j <= 3; ++j) {
        if (keyItem != 0 ? keyItem != j : !InBand(App.DoorRect, j, x, y))
            continue;
        App.MenuItem = j;
        if (App.MenuItem != App.ShownMenuItem) {
            // The redraw takes a while; later items are tested at the position read now.
            MouseGetState(buttons, x, y);
            DrawDoor();
            App.StatusIndex = App.MenuStatus[j];
            App.ShownMenuItem = App.MenuItem;
        }
        // Magenta, or yellow just after a redraw of the door.
        Line(Coordinate(d.X + 25), Coordinate(d.Y + 38 + 28 * j), Coordinate(d.X + 130),
             Coordinate(d.Y + 38 + 28 * j));
        if (buttons == LeftButton || keyStart) {
            if (buttons == LeftButton)
                MousePressUsed(LeftButton); // one test for one press, however long it is held
            const std::string kind(App.TestNames[j].View());
            if (const BenchTest *test = TestOfMode(App.DoorMode.View()))
                RunTest(kind, test->Name);
        }
    }
}

void MenuKeyStep(int step, int16_t x, int16_t y) {
    const int now = keyChoice.Item != 0 ? keyChoice.Item : PointerItem(x, y);
    const int next = now == 0 ? (step > 0 ? 1 : 3) : (now - 1 + step + 3) % 3 + 1;
    keyChoice = {uint8_t(next), x, y, false};
}

void MenuKeyStart() { keyChoice.Start = true; }

void ForgetMenuKeys() { keyChoice = {}; }

void CloseDriveDoor() {
    ForgetMenuKeys();
    App.DoorMode = "main";
    DrawMainScreen();
    RefreshDoor();
    App.StatusIndex = 1;
    App.ShownStatusIndex = 0; // drawn again by the pass's status refresh
}
