// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The drive doors: frame and title, the refresh on a change of mode, and the test menu's bands.
#include <gtest/gtest.h>

#include <string>

#include "appstate/app_state.h"
#include "mouse/mouse.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/script.h"
#include "shell/doors.h"
#include "shell/main_screen.h"
#include "shell_test_support.h"

namespace {

using namespace shell_test;

class Doors : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Reset();
        StartShell();
    }
};

TEST_F(Doors, FirstRefreshDrawsNothingAndRemembersMain) {
    PutPixel(300, 300, Blue);
    RefreshDoor();
    EXPECT_EQ(App.LastDoorMode.Text(), "main");
    EXPECT_EQ(Pixel(300, 300), Blue);
}

TEST_F(Doors, DrawsTheFrameAtDoorRect) {
    App.DoorMode = "FDD";
    RefreshDoor();
    ExpectColours({
        {300, 300, LightGray, "body"},
        {500, 150, Blue, "title strip"},
        {500, 164, Blue, "title strip, down to Y + 24"},
        {500, 165, LightGray, "body under the title strip"},
        {40, 300, Blue, "outer frame"},
        {41, 300, Blue, "inner frame"},
        {42, 300, LightGray, "body inside the frame"},
        {585, 470, Blue, "far corner"},
        {586, 300, DarkGray, "main screen right of the door"},
        {300, 471, DarkGray, "main screen below the door"},
    });
    EXPECT_TRUE(AnyPixel(43, 143, 300, 164, Yellow)) << "title";
    EXPECT_EQ(App.LastDoorMode.Text(), "FDD");
}

TEST_F(Doors, AnotherDriveRedrawsTheDoorButTheSameOneDoesNot) {
    App.DoorMode = "FDD";
    RefreshDoor();
    PutPixel(300, 300, Magenta);
    RefreshDoor();
    EXPECT_EQ(Pixel(300, 300), Magenta) << "no change of mode, no redraw";
    App.DoorMode = "HDD";
    RefreshDoor();
    EXPECT_EQ(Pixel(300, 300), LightGray);
    App.DoorMode = "about";
    PutPixel(300, 300, Magenta);
    RefreshDoor();
    EXPECT_EQ(Pixel(300, 300), Magenta) << "no door outside the drive modes";
}

TEST_F(Doors, MenuDrawsItsItemsAndRectangle) {
    App.DoorMode = "CD";
    RefreshDoor();
    headless::SetPointer(400, 400, 0);
    TestMenu();
    EXPECT_EQ(Pixel(221, 300), Magenta) << "left side at X + W div 3";
    EXPECT_EQ(Pixel(220, 300), LightGray);
    EXPECT_EQ(Pixel(575, 300), Magenta) << "right side at X + W - 10";
    EXPECT_EQ(Pixel(400, 175), Magenta) << "top at Y + 35";
    EXPECT_EQ(Pixel(400, 460), Magenta) << "bottom at Y + H - 10";
    for (int y : {185, 210, 235})
        EXPECT_TRUE(AnyPixel(65, y, 200, y + 19, Magenta)) << "item at y " << y;
    EXPECT_EQ(App.MenuItem, 0);
}

struct BandCase {
    int16_t X, Y;
    uint8_t Item; // 0: outside every band
};

// The default door: 50 < x < 150, and 185 < y < 205, 210 < y < 230, 235 < y < 255.
const BandCase Bands[] = {
    {50, 190, 0},  {51, 190, 1},  {149, 190, 1}, {150, 190, 0}, {100, 185, 0}, {100, 186, 1},
    {100, 204, 1}, {100, 205, 0}, {100, 210, 0}, {100, 211, 2}, {100, 229, 2}, {100, 230, 0},
    {100, 235, 0}, {100, 236, 3}, {100, 254, 3}, {100, 255, 0}, {300, 220, 0},
};

TEST_F(Doors, ItemBandsAreExclusiveAndUnderlineStepsBy28) {
    App.DoorMode = "HDD";
    RefreshDoor();
    for (const BandCase &c : Bands) {
        SCOPED_TRACE("pointer at (" + std::to_string(c.X) + ", " + std::to_string(c.Y) + ")");
        App.MenuItem = 0;
        App.ShownMenuItem = 0;
        App.StatusIndex = 1;
        DrawDoor();
        headless::SetPointer(c.X, c.Y, 0);
        TestMenu();
        EXPECT_EQ(App.MenuItem, c.Item);
        EXPECT_EQ(App.ShownMenuItem, c.Item);
        EXPECT_EQ(App.StatusIndex, c.Item ? App.MenuStatus[c.Item] : 1);
        for (int j = 1; j <= 3; ++j) {
            const int underline = 178 + 28 * j;
            // Drawn just after the door's redraw, in the yellow that DrawDoor leaves.
            EXPECT_EQ(Pixel(150, underline), j == c.Item ? Yellow : LightGray) << "item " << j;
        }
    }
}

struct WrappedCase {
    uint16_t X, Y;
    int16_t PointerX, PointerY; // on item 1 as it is drawn
};

// A door wrapped past the left or top edge: item 1 is drawn on the screen (at X + 25, Y + 45 taken
// as signed), but the bands compare with the unsigned fields and lie beyond the screen. Over the
// top bar such a band would otherwise start a test from a click on an icon.
const WrappedCase Wrapped[] = {
    {65530, 140, 50, 190}, // drawn from x 19
    {40, 65527, 85, 45},   // drawn from y 36, over the floppy icon
};

TEST_F(Doors, AWrappedDoorHasNoBandOnTheScreen) {
    for (const WrappedCase &c : Wrapped) {
        SCOPED_TRACE("DoorRect at (" + std::to_string(c.X) + ", " + std::to_string(c.Y) + ")");
        App.DoorRect.X = c.X;
        App.DoorRect.Y = c.Y;
        App.DoorMode = "FDD";
        DrawDoor();
        headless::SetPointer(c.PointerX, c.PointerY, 0);
        TestMenu();
        EXPECT_TRUE(
            AnyPixel(c.PointerX - 30, c.PointerY - 5, c.PointerX + 40, c.PointerY + 15, Magenta))
            << "item 1 is drawn there";
        EXPECT_EQ(App.MenuItem, 0);
        EXPECT_EQ(App.StatusIndex, 1);
    }
}

// On a change of item the menu reads the mouse again, and the later items are tested at the new
// position: a pointer that moved on to item 2 during the redraw for item 1 selects item 2 at once.
TEST_F(Doors, TheReReadPositionServesTheLaterItems) {
    App.DoorMode = "HDD";
    RefreshDoor();
    headless::SetPointer(100, 190, 0);
    int mouseCalls = 0;
    headless::SetPollHook([&] {
        if (++mouseCalls == 2)
            headless::SetPointer(100, 215, 0);
    });
    TestMenu();
    headless::SetPollHook(nullptr);
    EXPECT_EQ(mouseCalls, 3) << "the first reading and one re-read for each new item";
    EXPECT_EQ(App.MenuItem, 2);
    EXPECT_EQ(App.ShownMenuItem, 2);
    EXPECT_EQ(App.StatusIndex, 8);
    EXPECT_EQ(Pixel(150, 234), Yellow) << "item 2 underlined after its redraw";
    EXPECT_EQ(Pixel(150, 206), LightGray) << "item 1's underline cleared by that redraw";
}

TEST_F(Doors, RestingOnAnItemUnderlinesAgainWithoutARedraw) {
    App.DoorMode = "HDD";
    RefreshDoor();
    headless::SetPointer(100, 215, 0);
    TestMenu();
    EXPECT_EQ(App.StatusIndex, 8);
    PutPixel(500, 400, Blue);
    App.StatusIndex = 1;
    TestMenu();
    EXPECT_EQ(Pixel(500, 400), Blue) << "the door is not redrawn";
    EXPECT_EQ(App.StatusIndex, 1) << "nor the status index set";
    EXPECT_EQ(Pixel(150, 234), Magenta) << "the underline, now in the menu's colour";
    EXPECT_EQ(Pixel(65, 234), Magenta);
    EXPECT_EQ(Pixel(170, 234), Magenta);
    EXPECT_EQ(Pixel(171, 234), LightGray);
}

TEST_F(Doors, SameItemInAnotherDoorKeepsTheShownItem) {
    App.DoorMode = "FDD";
    RefreshDoor();
    headless::SetPointer(100, 190, 0);
    TestMenu();
    App.DoorMode = "CD";
    RefreshDoor();
    App.StatusIndex = 4;
    TestMenu();
    EXPECT_EQ(App.StatusIndex, 4);
    EXPECT_EQ(Pixel(150, 206), Magenta);
}

} // namespace
