// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The pointer step: hotspots, clicks, the saved block under the arrow, and dragging the door.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appstate/app_state.h"
#include "mouse/mouse.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/script.h"
#include "platform/runtime/errors/run_error.h"
#include "shell/doors.h"
#include "shell/main_screen.h"
#include "shell/pointer.h"
#include "shell_test_support.h"

namespace {

using namespace shell_test;

class Pointer : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Reset();
        headless::SetIdlePollLimit(10000);
        StartShell();
    }
    void TearDown() override { headless::SetPollHook(nullptr); }

    // One pass of the main loop with the pointer at (x, y) and the buttons held during it.
    void Pass(int16_t x, int16_t y, uint16_t buttons = 0) {
        headless::SetPointer(x, y, buttons);
        PointerStep();
        RefreshDoor();
        RefreshStatusLine();
        headless::SetPointer(x, y, 0);
    }
};

struct HotspotCase {
    int16_t X, Y;
    uint16_t Status;  // 0: the status index is left as it was
    const char *Mode; // DoorMode after a left click
    const char *Keys; // what the screen opened by the click reads
    bool Exits;
};

// Bounds are exclusive; later tests win where hotspots overlap.
const HotspotCase Hotspots[] = {
    {40, 30, 6, "main", "", true},       {0, 0, 6, "main", "", true},
    {69, 74, 6, "main", "", true},       {70, 30, 0, "main", "", false},
    {71, 30, 2, "FDD", "", false},       {99, 74, 2, "FDD", "", false},
    {100, 30, 0, "main", "", false},     {120, 30, 0, "main", "", false},
    {150, 30, 0, "main", "", false},     {151, 30, 3, "HDD", "", false},
    {184, 30, 3, "HDD", "", false},      {185, 30, 0, "main", "", false},
    {220, 30, 0, "main", "", false},     {221, 30, 4, "CD", "", false},
    {280, 30, 4, "CD", "", false},       {281, 30, 5, "about", "k", false},
    {282, 30, 5, "about", "k", false},   {284, 30, 5, "about", "k", false},
    {285, 30, 5, "about", "k", false},   {584, 30, 5, "about", "k", false},
    {585, 30, 0, "main", "", false},     {586, 30, 10, "main", "\x1b", false},
    {639, 0, 10, "main", "\x1b", false}, {85, 75, 0, "main", "", false},
    {300, 300, 0, "main", "", false},
};

TEST_F(Pointer, HotspotsSetTheStatusAndClicksOpenTheirScreens) {
    for (const HotspotCase &c : Hotspots) {
        SCOPED_TRACE("pointer at (" + std::to_string(c.X) + ", " + std::to_string(c.Y) + ")");
        App.DoorMode = "main";
        App.StatusIndex = 9; // no hotspot of the top bar gives 9
        DrawMainScreen();    // no screen of an earlier case is mistaken for this one's
        Pass(c.X, c.Y);
        EXPECT_EQ(App.StatusIndex, c.Status ? c.Status : 9);

        headless::TypeWhenAsked(c.Keys); // typed once the screen waits: the main screen reads keys
        // The exit door answers only a press after the one that opened it.
        bool released = false;
        headless::SetPollHook([&] {
            if (!c.Exits || Pixel(400, 250) != LightGray)
                return;
            headless::SetPointer(c.X, c.Y, released ? 1 : 0);
            released = true;
        });
        bool exited = false;
        try {
            Pass(c.X, c.Y, 1);
        } catch (const HaltRequest &halt) {
            exited = true;
            EXPECT_EQ(halt.Code, 0);
        }
        headless::SetPollHook(nullptr);
        EXPECT_EQ(exited, c.Exits);
        if (!c.Exits) {
            EXPECT_EQ(App.DoorMode.Text(), c.Mode);
        }
        EXPECT_EQ(headless::KeysNotYetTyped(), 0u) << "the screen the click opens did not run";
    }
}

TEST_F(Pointer, BothButtonsOrTheRightOneOpenNothing) {
    Pass(160, 30, 3);
    EXPECT_EQ(App.DoorMode.Text(), "main");
    EXPECT_EQ(App.StatusIndex, 3);
    // A drag with no door open only moves DoorRect and redraws the main screen.
    int polls = 0;
    headless::SetPollHook([&] {
        if (++polls == 2) // released once the pointer step has read the button
            headless::SetPointer(90, 30, 0);
    });
    PutPixel(300, 300, Blue);
    Pass(90, 30, 2);
    EXPECT_EQ(App.DoorMode.Text(), "main");
    EXPECT_EQ(Pixel(300, 300), DarkGray);
}

TEST_F(Pointer, StatusLineKeepsTheLastHotspotBelowTheBar) {
    Pass(160, 30);
    Pass(300, 300);
    EXPECT_EQ(App.StatusIndex, 3);
    EXPECT_EQ(App.ShownStatusIndex, 3);
}

// The step puts back exactly what was under the arrow, wherever the block reaches off the screen.
TEST_F(Pointer, LeavesTheScreenAsItWas) {
    const int16_t places[][2] = {{320, 240}, {0, 0},   {3, 100}, {639, 479}, {635, 200},
                                 {320, 470}, {50, 40}, {4, 476}, {250, 45},  {100, 75}};
    for (const auto &place : places) {
        SCOPED_TRACE("pointer at (" + std::to_string(place[0]) + ", " + std::to_string(place[1]) +
                     ")");
        headless::SetPointer(place[0], place[1], 0);
        const std::vector<uint8_t> before = Screen();
        bool arrowSeen = false;
        headless::SetPollHook([&] {
            const uint8_t *p = FramebufferPixels();
            arrowSeen = arrowSeen || p[place[1] * ScreenWidth + place[0]] == Red;
        });
        PointerStep();
        headless::SetPollHook(nullptr);
        EXPECT_TRUE(arrowSeen);
        EXPECT_TRUE(Screen() == before);
    }
}

TEST_F(Pointer, DrawsAFilledRedArrowDuringTheWait) {
    headless::SetPointer(320, 240, 0);
    std::vector<std::vector<uint8_t>> frames;
    headless::SetPollHook([&] { frames.push_back(Screen()); });
    PointerStep();
    headless::SetPollHook(nullptr);
    auto shown = [](const std::vector<uint8_t> &f, int x, int y) { return f[y * ScreenWidth + x]; };
    int withArrow = 0;
    for (const auto &f : frames) {
        if (shown(f, 320, 240) != Red)
            continue;
        ++withArrow;
        EXPECT_EQ(shown(f, 320, 244), Red) << "filled inside";
        EXPECT_EQ(shown(f, 324, 249), Red) << "right side ends 9 rows lower";
        EXPECT_EQ(shown(f, 316, 249), Red) << "left side";
        EXPECT_EQ(shown(f, 324, 250), Red) << "base";
        EXPECT_EQ(shown(f, 326, 245), DarkGray) << "nothing outside";
        EXPECT_EQ(shown(f, 320, 252), DarkGray);
    }
    EXPECT_GT(withArrow, 0);
}

TEST_F(Pointer, AClickOpensTheDoorAndTheMenuAppearsOnePassLater) {
    Pass(170, 50, 1);
    EXPECT_EQ(App.DoorMode.Text(), "HDD");
    EXPECT_EQ(Pixel(300, 300), LightGray) << "door body";
    EXPECT_EQ(Pixel(500, 150), Blue) << "title strip";
    EXPECT_EQ(Pixel(221, 300), LightGray) << "the menu drawn before the door is covered";
    Pass(170, 50);
    EXPECT_EQ(Pixel(221, 300), Magenta) << "menu rectangle";
    EXPECT_EQ(Pixel(575, 300), Magenta);
    bool itemText = false;
    for (int y = 185; y < 205; ++y)
        for (int x = 65; x < 170; ++x)
            itemText = itemText || Pixel(x, y) == Magenta;
    EXPECT_TRUE(itemText) << "item 1";
}

// A right drag moves DoorRect by a third of the motion, truncated toward zero.
TEST_F(Pointer, DragMovesTheDoorByAThirdOfTheMotion) {
    App.DoorMode = "HDD";
    RefreshDoor();
    RefreshStatusLine();
    MouseSetRatio(8, 8); // one mickey per pixel
    headless::SetPointer(320, 240, 2);
    int16_t dx = 0, dy = 0;
    MouseMotion(dx, dy);
    headless::SetPointer(315, 244, 2); // -5 and +4 mickeys
    // The drag reads the buttons first: released by then, it makes one step.
    headless::SetPollHook([] { headless::SetPointer(315, 244, 0); });
    DispatchClick(2, 320, 240);
    headless::SetPollHook(nullptr);
    EXPECT_EQ(App.DoorRect.X, 39);
    EXPECT_EQ(App.DoorRect.Y, 141);
    EXPECT_EQ(Pixel(39, 300), Blue) << "the door at its new place";
    EXPECT_EQ(Pixel(584, 300), Blue);
    EXPECT_EQ(Pixel(586, 300), DarkGray) << "the trail is gone";
    EXPECT_EQ(Pixel(600, 92), DarkGray) << "the status line is covered";
    RefreshStatusLine();
    EXPECT_EQ(Pixel(600, 92), DarkGray) << "and stays so while StatusIndex does not change";
    EXPECT_EQ(Pixel(596, 40), Yellow) << "the main screen is drawn again";
}

TEST_F(Pointer, DragPastTheTopLeftWrapsAndDrawsTheDoorPartlyOffScreen) {
    App.DoorMode = "CD";
    App.DoorRect.X = 1;
    App.DoorRect.Y = 1;
    RefreshDoor();
    MouseSetRatio(8, 8);
    headless::SetPointer(320, 240, 2);
    int16_t dx = 0, dy = 0;
    MouseMotion(dx, dy);
    headless::SetPointer(290, 210, 2);
    headless::SetPollHook([] { headless::SetPointer(290, 210, 0); });
    DispatchClick(2, 320, 240);
    headless::SetPollHook(nullptr);
    EXPECT_EQ(App.DoorRect.X, 65527);
    EXPECT_EQ(App.DoorRect.Y, 65527);
    EXPECT_EQ(Pixel(300, 10), Blue) << "title strip, from y -9 to 15";
    EXPECT_EQ(Pixel(300, 200), LightGray) << "door body";
    EXPECT_EQ(Pixel(535, 200), Blue) << "right edge at -9 + 545 - 1";
    EXPECT_EQ(Pixel(560, 200), DarkGray) << "beyond the door";
    EXPECT_EQ(Pixel(300, 321), Blue) << "bottom edge at -9 + 330";
    EXPECT_EQ(Pixel(300, 322), DarkGray) << "below the door";
}

} // namespace
