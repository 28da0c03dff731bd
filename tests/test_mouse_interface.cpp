// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The mouse driver interface on the headless machine's pointer device.
#include <gtest/gtest.h>

#include "mouse/mouse.h"
#include "platform/machine/script.h"

namespace {

// Runs the mouse calls against the headless machine's scripted pointer and checks both their
// reference arguments and the flags in the shared Mouse record. Each test starts from a reset
// machine and a MouseInit, but no MouseReset, so a test that wants the driver to answer makes that
// call first. Changes to the device are then made through headless::SetPointer and read back
// through the mouse calls.
class MouseInterface : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Reset();
        MouseInit();
    }
};

TEST_F(MouseInterface, BeforeTheFirstResetNoDriverIsCalled) {
    headless::SetPointer(100, 50, 1);
    const uint64_t polls = headless::PollCount();
    // The odd start values tell a written argument from an untouched one: buttons goes from 7 to
    // 0, while x and y stay 11 and 22.
    int16_t buttons = 7, x = 11, y = 22;
    MouseGetState(buttons, x, y);
    int16_t dx = 5, dy = -5;
    MouseMotion(dx, dy);
    MouseMoveTo(300, 300);
    MouseSetRatio(3, 3);
    EXPECT_EQ(buttons, 0);
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 22);
    EXPECT_EQ(dx, 5);
    EXPECT_EQ(dy, -5);
    EXPECT_EQ(headless::PollCount(), polls) << "a driver call was made";
    EXPECT_EQ(headless::Pointer().X, 100);
    EXPECT_FALSE(Mouse.MouseEnabled);
    EXPECT_FALSE(Mouse.MousePresent);
}

TEST_F(MouseInterface, ResetWithADeviceEnablesTheCalls) {
    EXPECT_GE(MouseReset(), 2);
    EXPECT_TRUE(Mouse.MousePresent);
    EXPECT_TRUE(Mouse.MouseEnabled);
    headless::SetPointer(123, 45, 2);
    int16_t buttons = 0, x = 0, y = 0;
    MouseGetState(buttons, x, y);
    EXPECT_EQ(buttons, 2);
    EXPECT_EQ(x, 123);
    EXPECT_EQ(y, 45);
    MouseMoveTo(10, 40);
    EXPECT_EQ(headless::Pointer().X, 10);
    EXPECT_EQ(headless::Pointer().Y, 40);
}

TEST_F(MouseInterface, ResetWithoutADeviceKeepsEverythingOff) {
    headless::SetPointerPresent(false);
    EXPECT_EQ(MouseReset(), 0);
    EXPECT_FALSE(Mouse.MousePresent);
    EXPECT_FALSE(Mouse.MouseEnabled);
    int16_t buttons = 1, x = 77, y = 88;
    MouseGetState(buttons, x, y);
    EXPECT_EQ(buttons, 0);
    EXPECT_EQ(x, 77);
    EXPECT_EQ(y, 88);
}

TEST_F(MouseInterface, EachResetDecidesAfresh) {
    headless::SetPointerPresent(false);
    MouseReset();
    headless::SetPointerPresent(true);
    EXPECT_GT(MouseReset(), 0);
    EXPECT_TRUE(Mouse.MousePresent);
    headless::SetPointerPresent(false);
    EXPECT_EQ(MouseReset(), 0);
    EXPECT_FALSE(Mouse.MouseEnabled);
}

TEST_F(MouseInterface, BothButtonsReadAsThree) {
    MouseReset();
    // The two buttons are separate bits, so 1 and 2 held together read as 3.
    headless::SetPointer(200, 200, 3);
    int16_t buttons = 0, x = 0, y = 0;
    MouseGetState(buttons, x, y);
    EXPECT_EQ(buttons, 3);
}

TEST_F(MouseInterface, MotionCountsAccumulateBetweenReads) {
    MouseReset();
    MouseSetRatio(8, 8); // one mickey per pixel
    int16_t dx = 0, dy = 0;
    MouseMotion(dx, dy); // whatever the reset left
    const machine::PointerState start = headless::Pointer();
    headless::SetPointer(start.X + 20, start.Y - 10, 0);
    headless::SetPointer(start.X + 50, start.Y - 30, 0);
    // SetPointer takes absolute positions: the moves are +20 and then +30 more, so the read gives
    // 50, not 70. Reading empties the counts, hence the zeros from the next call.
    MouseMotion(dx, dy);
    EXPECT_EQ(dx, 50);
    EXPECT_EQ(dy, -30);
    MouseMotion(dx, dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
}

TEST_F(MouseInterface, ReadsTheVideoModeFromTheBiosDataArea) { EXPECT_EQ(BiosVideoMode(), 3); }

} // namespace
