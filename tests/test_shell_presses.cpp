// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// One press, one action: a click or a held button starts its screen or test once, and a screen
// answers only a press or key made for it, however long the press that brought it up lasts.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "appstate/app_state.h"
#include "drive_test_support.h"
#include "mouse/mouse.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/script.h"
#include "platform/machine/services.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/errors/run_error.h"
#include "shell/doors.h"
#include "shell/main_screen.h"
#include "shell/pointer.h"
#include "shell_test_support.h"

namespace {

using namespace shell_test;

namespace fs = std::filesystem;

// How long the press that opens a screen lasts.
enum class Press {
    Tap,   // down and up again before the program reads the mouse
    Click, // down until the screen it opened is on the screen (a person's 100 ms click)
    Held,  // down through the whole screen and some passes after it, then released
};

const char *PressName(Press press) {
    return press == Press::Tap ? "Tap" : press == Press::Click ? "Click" : "Held";
}

constexpr int PassesAfter = 5; // passes a held press outlasts its screen

class Presses : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Reset();
        headless::SetIdlePollLimit(2000);
        drive = drives.Make("presses");
        SetDrive('c', drive.string());
        StartShell();
        RefreshStatusLine();
        App.HddBlocks = 2;
    }
    void TearDown() override { headless::SetPollHook(nullptr); }

    void Pass() {
        PointerStep();
        RefreshDoor();
        RefreshStatusLine();
    }

    // Presses the left button at (x, y) as press says and runs the pass that reads it and
    // PassesAfter more, then releases it and clicks once more.
    void PressTwice(int16_t x, int16_t y, Press press, std::function<bool()> screenShown) {
        headless::SetPointer(x, y, 0);
        Pass(); // the pointer comes to the place first
        bool held = true;
        headless::SetPollHook([&] {
            if (press == Press::Click && held && screenShown()) {
                headless::SetPointer(x, y, 0);
                held = false;
            }
        });
        headless::SetPointer(x, y, 1);
        if (press == Press::Tap) {
            headless::SetPointer(x, y, 0);
            held = false;
        }
        Pass();
        for (int pass = 0; pass < PassesAfter; ++pass)
            Pass();
        headless::SetPollHook(nullptr);
        headless::SetPointer(x, y, 0);
        Pass();
        headless::SetPointer(x, y, 1); // a new click
        Pass();
        headless::SetPointer(x, y, 0);
        Pass();
    }

    TemporaryDrives drives;
    fs::path drive;
};

struct ScreenCase {
    const char *Name;
    int16_t X, Y;
    const char *Answer; // the keys that close the screen once
    bool (*Shown)();
};

bool AboutShown() { return Pixel(320, 240) == Yellow; }
bool SetupShown() { return Pixel(App.DoorRect.X + 300, App.DoorRect.Y + 200) == Magenta; }
bool ResultsShown() { return Pixel(300, 110) == Blue && Pixel(300, 390) == LightGray; }

const ScreenCase Screens[] = {
    {"About", 400, 30, "k", AboutShown},
    // Space takes the size, Esc at the hard-disk letter leaves.
    {"Setup", 610, 30, " \x1b", SetupShown},
    {"SequentialTest", 100, 190, " ", ResultsShown},
};

class ScreenPresses : public Presses,
                      public ::testing::WithParamInterface<std::tuple<ScreenCase, Press>> {};

// Each of the two presses opens the screen once: a second opening from the first press would
// take the second one's answer, and the second opening would then wait for a key never typed.
TEST_P(ScreenPresses, EachPressOpensItsScreenOnce) {
    const auto &[screen, press] = GetParam();
    if (screen.Shown == ResultsShown) {
        App.DoorMode = "HDD";
        RefreshDoor();
    }
    headless::TypeWhenAsked(std::string(screen.Answer) + screen.Answer);
    ::testing::internal::CaptureStdout();
    try {
        PressTwice(screen.X, screen.Y, press, screen.Shown);
    } catch (const headless::ScriptExhausted &) {
        ADD_FAILURE() << "a screen opened more often than it was clicked";
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(headless::KeysNotYetTyped(), 0u) << "a click opened nothing";
    if (screen.Shown == ResultsShown) {
        std::size_t records = 0;
        for (std::size_t at = out.find("korvena: HDD seq"); at != std::string::npos;
             at = out.find("korvena: HDD seq", at + 1))
            ++records;
        EXPECT_EQ(records, 2u) << out;
    }
}

// A tap shorter than a frame reaches the pointer step but not the menu's own reading of the
// mouse just after it, so the test has no tap case.
INSTANTIATE_TEST_SUITE_P(
    Table, ScreenPresses,
    ::testing::Values(std::tuple(Screens[0], Press::Tap), std::tuple(Screens[0], Press::Click),
                      std::tuple(Screens[0], Press::Held), std::tuple(Screens[1], Press::Tap),
                      std::tuple(Screens[1], Press::Click), std::tuple(Screens[1], Press::Held),
                      std::tuple(Screens[2], Press::Click), std::tuple(Screens[2], Press::Held)),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).Name) + "_" + PressName(std::get<1>(info.param));
    });

// A press held from a drive icon onto an item opens the door but starts no test.
TEST_F(Presses, APressThatOpenedADoorStartsNoTestOnTheWay) {
    headless::SetPointer(170, 50, 1);
    Pass();
    ASSERT_EQ(App.DoorMode.Text(), "HDD");
    headless::SetPointer(100, 190, 1);
    for (int pass = 0; pass < PassesAfter; ++pass)
        Pass();
    EXPECT_FALSE(fs::exists(drive / "testfile.tmp"));
}

// The exit door opened by a click answers only what comes after: a new press of the left button
// or 'y' leaves, a new press of the right button or 'n' stays.
enum class Answer { LeftPress, RightPress, Yes, No };

const char *AnswerName(Answer answer) {
    switch (answer) {
    case Answer::LeftPress:
        return "LeftPress";
    case Answer::RightPress:
        return "RightPress";
    case Answer::Yes:
        return "Yes";
    default:
        return "No";
    }
}

class ExitPresses : public Presses,
                    public ::testing::WithParamInterface<std::tuple<Press, Answer>> {};

bool ExitDoorShown() { return Pixel(400, 190) == Blue && Pixel(400, 250) == LightGray; }

TEST_P(ExitPresses, TheDoorAnswersOnlyWhatComesAfterTheClick) {
    const auto [opening, given] = GetParam();
    constexpr int16_t X = 25, Y = 30;
    constexpr int PollsHeld = 50, PollsBeforeAnswer = 50;
    const DoorRectangle rectBefore = App.DoorRect;
    int pollsShown = 0;
    bool answered = false;
    int pollsAfterAnswer = 0;
    headless::SetPollHook([&] {
        // A right button held after its answer is let go in the end: a drag it started ends.
        if (answered && ++pollsAfterAnswer == 100)
            headless::SetPointer(X, Y, 0);
        if (answered || !ExitDoorShown())
            return;
        ++pollsShown;
        if (pollsShown == 1 && opening == Press::Click)
            headless::SetPointer(X, Y, 0);
        if (pollsShown == PollsHeld && opening == Press::Held)
            headless::SetPointer(X, Y, 0);
        if (pollsShown < PollsHeld + PollsBeforeAnswer)
            return;
        answered = true;
        if (given == Answer::LeftPress)
            headless::SetPointer(X, Y, LeftButton);
        if (given == Answer::RightPress)
            headless::SetPointer(X, Y, RightButton); // held on after the answer
        if (given == Answer::Yes)
            headless::PushKey('y');
        if (given == Answer::No)
            headless::PushKey('n');
    });
    headless::SetPointer(X, Y, 0);
    Pass();
    headless::SetPointer(X, Y, 1);
    if (opening == Press::Tap)
        headless::SetPointer(X, Y, 0);
    bool halted = false;
    try {
        Pass();
        for (int pass = 0; pass < PassesAfter; ++pass)
            Pass();
    } catch (const HaltRequest &halt) {
        halted = true;
        EXPECT_EQ(halt.Code, 0);
    }
    headless::SetPollHook(nullptr);
    EXPECT_TRUE(answered) << "the door ended before its answer";
    const bool leaves = given == Answer::LeftPress || given == Answer::Yes;
    EXPECT_EQ(halted, leaves);
    if (!leaves) {
        EXPECT_EQ(App.DoorMode.Text(), "main");
        EXPECT_EQ(App.DoorRect.X, rectBefore.X) << "the answer's press started a drag";
        EXPECT_EQ(App.DoorRect.Y, rectBefore.Y);
        EXPECT_TRUE(ExitDoorShown()) << "the main screen was drawn over the door (a drag ended)";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ExitPresses,
                         ::testing::Combine(::testing::Values(Press::Tap, Press::Click,
                                                              Press::Held),
                                            ::testing::Values(Answer::LeftPress, Answer::RightPress,
                                                              Answer::Yes, Answer::No)),
                         [](const auto &info) {
                             return std::string(PressName(std::get<0>(info.param))) + "_" +
                                    AnswerName(std::get<1>(info.param));
                         });

} // namespace
