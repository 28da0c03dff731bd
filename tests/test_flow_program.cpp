// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The whole program on the headless machine: start-up, the main loop's passes, the final line.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "appstate/app_state.h"
#include "mouse/mouse.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"
#include "platform/machine/script.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/files/files.h"
#include "shell/main_screen.h"
#include "shell/startup.h"

namespace {

uint8_t Pixel(int x, int y) { return FramebufferPixels()[y * ScreenWidth + x]; }

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Reset();
        headless::SetIdlePollLimit(100000);
        ClearAppState();
        // The intro's models as the build installs them.
        SetDrive('c', KORVENA_BINARY_DIR "/drive_c");
    }
    void TearDown() override { headless::SetPollHook(nullptr); }

    // Presses the pointer once the main body has reset the mouse in the graphics mode (the
    // reset puts the ratio back to the driver's 8 mickeys, after the engine's 3).
    void PressAfterTheSecondReset(int16_t x, int16_t y, uint16_t buttons) {
        pressed = false;
        headless::SetPollHook([this, x, y, buttons] { OnPoll(x, y, buttons); });
    }
    void OnPoll(int16_t x, int16_t y, uint16_t buttons) {
        if (!pressed && App.IoBuffer != nullptr && headless::Pointer().RatioX == 8) {
            headless::SetPointer(x, y, buttons);
            pressed = true;
        }
        if (then)
            then();
    }
    bool pressed = false;
    std::function<void()> then;
};

TEST_F(Program, WithoutACoprocessorItStopsAtOnce) {
    headless::SetCoprocessorPresent(false);
    ::testing::internal::CaptureStdout();
    const int code = RunHeadless(KorvenaMain);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Numeric co-processor required\r\n");
    EXPECT_EQ(code, 255);
    EXPECT_FALSE(GraphicsModeSet()) << "nothing else ran";
    EXPECT_EQ(App.IoBuffer, nullptr);
}

// The key that cuts the intro short is the intro's; the rest, typed once the final line is asked
// for (the main screen reads the keys typed while it is shown), make that line.
TEST_F(Program, RunsItsPassesAndEndsAfterTheFinalLine) {
    headless::PushKey('k');
    headless::TypeWhenAsked(" and more\r");
    EXPECT_EQ(RunHeadless(KorvenaMain), 0);
    EXPECT_EQ(headless::PendingKeys(), 0u);
    EXPECT_EQ(headless::KeysNotYetTyped(), 0u);
    EXPECT_TRUE(GraphicsModeSet());
    EXPECT_EQ(App.HddBlocks, 100);
    EXPECT_EQ(App.DoorMode.Text(), "main");
    EXPECT_EQ(Pixel(300, 300), DarkGray) << "the main screen stays";
    EXPECT_EQ(Pixel(600, 92), LightGray) << "with the status line of entry 1";
    EXPECT_EQ(App.ShownStatusIndex, 1);
}

// The about screen opened after the intro does not close on the intro's key: it waits for the
// next key typed.
TEST_F(Program, TheIntrosKeyIsTakenByTheIntro) {
    headless::PushKey('k');
    PressAfterTheSecondReset(400, 30, 1); // the banner: the about screen reads a key
    headless::TypeWhenAsked("a");
    std::size_t keysLeftAtTheBeep = 99;
    then = [&] {
        if (keysLeftAtTheBeep == 99 && headless::SpeakerLog().size() >= 3) {
            keysLeftAtTheBeep = headless::KeysNotYetTyped();
            headless::SetPointer(400, 300, 0);
            headless::TypeWhenAsked("\r"); // for the final line
        }
    };
    EXPECT_EQ(RunHeadless(KorvenaMain), 0);
    EXPECT_EQ(keysLeftAtTheBeep, 0u) << "the about screen closed before the key typed for it";
    EXPECT_EQ(App.DoorMode.Text(), "about");
}

// A click on EXIT shows the question; a second click answers yes.
TEST_F(Program, ExitDoorEndsTheProgramBeforeTheFinalLine) {
    headless::PushKey('q'); // cuts the intro short
    PressAfterTheSecondReset(20, 30, 1);
    int clicks = 1;
    then = [&] {
        const bool doorShown = Pixel(400, 190) == Blue && Pixel(400, 250) == LightGray;
        if (clicks == 1 && doorShown && headless::Pointer().Buttons != 0) {
            headless::SetPointer(20, 30, 0);
        } else if (clicks == 1 && doorShown) {
            headless::SetPointer(20, 30, 1);
            clicks = 2;
        }
    };
    EXPECT_EQ(RunHeadless(KorvenaMain), 0) << "no line is read: the key script is empty";
    EXPECT_EQ(clicks, 2);
}

struct LoopCase {
    const char *Name;
    bool Mouse;
};

class MainLoop : public ::testing::TestWithParam<LoopCase> {};

// Each idle pass waits one frame: two readings of the stepped clock.
TEST_P(MainLoop, MakesExactly65000Passes) {
    headless::Reset();
    headless::SetPointerPresent(GetParam().Mouse);
    MouseInit();
    ClearAppState();
    InitAppState();
    MouseReset();
    headless::SetClock(360000);
    headless::SetClockStep(1);
    RunMainLoop();
    // One timer tick a pass: 65 000 ticks of 65 536 / 1 193 182 s are 3 570.13 s, about an hour.
    EXPECT_NEAR(double(headless::Clock() - 360000), 357013.0, 6.0);
    EXPECT_EQ(App.ShownStatusIndex, 1);
    EXPECT_EQ(Pixel(300, 300), DarkGray);
}

INSTANTIATE_TEST_SUITE_P(Pointer, MainLoop,
                         ::testing::Values(LoopCase{"WithAMouse", true},
                                           LoopCase{"WithoutAMouse", false}),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace
