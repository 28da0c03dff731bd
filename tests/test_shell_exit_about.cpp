// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The exit door's answers and the about screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "appstate/app_state.h"
#include "mouse/mouse.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/script.h"
#include "platform/runtime/errors/run_error.h"
#include "shell/doors.h"
#include "shell/exit_door.h"
#include "shell/main_screen.h"
#include "shell_test_support.h"

namespace {

using namespace shell_test;

// Gives each test a freshly started shell and ways to answer a screen that waits. The wait runs
// inside the call to ExitDoor or AboutScreen, so a test must line up its key, button or poll hook
// before that call.
class Screens : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Reset();
        // The limit stands above the polls at which the hooks in these tests act, the latest being
        // poll 5000 in the key cases.
        headless::SetIdlePollLimit(10000);
        StartShell();
        RefreshStatusLine();
    }
    // The hooks capture this, and each test has its own fixture object; a hook left in place would
    // go on using one that is gone.
    void TearDown() override { headless::SetPollHook(nullptr); }

    // Opens the exit door as a click on EXIT does; returns the exit code, or -1 when it returned.
    int Exit(const char *openMode) {
        // The mode that a No puts back: after a cancel DoorMode is this one again, not the "maina"
        // set on the next line.
        App.ModeBeforeExit = openMode;
        App.DoorMode = "maina";
        try {
            ExitDoor();
        } catch (const HaltRequest &halt) {
            // A Yes leaves ExitDoor as an exception that carries the exit code, 0 in these tests,
            // so -1 is free to mean that the door returned.
            return halt.Code;
        }
        return -1;
    }

    // Answers with the pointer after the door has waited a while.
    void AnswerLater(uint16_t buttons) {
        polls = 0;
        // Releases the buttons first. The button from an earlier answer is still down, and a held
        // button would answer the next door at once.
        headless::SetPointer(500, 400, 0);
        headless::SetPollHook([this, buttons] {
            // Acts on the 200th poll exactly, so a test that then finds polls at 200 or more knows
            // that nothing answered sooner.
            if (++polls == 200)
                headless::SetPointer(500, 400, buttons);
        });
    }
    int polls = 0;
};

TEST_F(Screens, ExitDoorPanel) {
    // A No lets ExitDoor return, and with "main" as the mode put back no door is drawn over the
    // panel, so its pixels can still be checked.
    headless::PushKey('n');
    EXPECT_EQ(Exit("main"), -1);
    ExpectColours({
        {320, 250, LightGray, "panel"},
        {450, 190, Blue, "title strip"},
        {300, 250, Blue, "outline, left"},
        {500, 250, Blue, "outline, right"},
        {499, 250, Blue, "inner outline, right"},
        {370, 320, DarkGray, "Yes box"},
        {450, 320, DarkGray, "No box"},
        {330, 320, Black, "Yes box outline"},
        {455, 320, Black, "No box outline"},
    });
    EXPECT_TRUE(AnyPixel(304, 182, 450, 203, Yellow)) << "EXIT DOOR";
    EXPECT_TRUE(AnyPixel(310, 220, 495, 245, Red)) << "Do you really ?";
    EXPECT_TRUE(AnyPixel(336, 301, 374, 324, Red)) << "Yes";
    EXPECT_TRUE(AnyPixel(416, 301, 454, 324, Red)) << "No";
}

TEST_F(Screens, HeldLeftButtonAnswersYesAtOnce) {
    // The button is down before the door opens: it needs neither a release nor a new press to
    // count.
    headless::SetPointer(20, 30, 1);
    EXPECT_EQ(Exit("HDD"), 0);
}

TEST_F(Screens, ButtonsAnywhereAnswer) {
    AnswerLater(1);
    EXPECT_EQ(Exit("main"), 0);
    EXPECT_GE(polls, 200);
    // The pointer rests at (500, 400), below both boxes, so only the button decides: 1 is yes, 2
    // is no.
    AnswerLater(2);
    EXPECT_EQ(Exit("FDD"), -1);
    EXPECT_EQ(App.DoorMode.Text(), "FDD");
}

TEST_F(Screens, BothButtonsAnswerNothing) {
    // 3 is both buttons at once, 1 + 2, and must match neither answer.
    headless::SetPointer(400, 300, 3);
    polls = 0;
    headless::SetPollHook([this] {
        if (++polls == 300)
            headless::PushKey('n');
    });
    EXPECT_EQ(Exit("main"), -1);
    // A right-button answer would give -1 as well; the count shows that the door waited for the
    // key pushed at poll 300.
    EXPECT_GE(polls, 300);
}

struct KeyCase {
    std::string Keys;
    int Code;         // -1: the door returned
    // Shows that the door reads no further than the key that answers: of "ny" the y is left, so 1.
    std::size_t Left; // keys still waiting afterwards
};

TEST_F(Screens, OnlyLowerCaseLettersAndEscAnswer) {
    // In "ab\0nq" the a, the b and the zero byte are passed over, n answers no and q is left. The
    // length 5 is given because a string made from the literal alone would end at the zero.
    const KeyCase cases[] = {
        {"y", 0, 0},
        {"n", -1, 0},
        {"Yn", -1, 0},
        {"Ny", 0, 0},
        {std::string("ab\0nq", 5), -1, 1},
        {"ny", -1, 1},
        {"\x1B", -1, 0},
        {"\x1By", -1, 1},
        {"Y\x1B", -1, 0},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE("keys \"" + c.Keys + "\"");
        // Drops keys the case before left waiting, such as that q; the mouse is then set up again.
        headless::Reset();
        MouseInit();
        MouseReset();
        headless::PushKeys(c.Keys);
        // A door still waiting long after the keys were read is answered yes, which fails a
        // case that expects no.
        polls = 0;
        headless::SetPollHook([this] {
            if (++polls == 5000)
                headless::PushKey('y');
        });
        EXPECT_EQ(Exit("main"), c.Code);
        EXPECT_EQ(headless::PendingKeys(), c.Left);
    }
}

TEST_F(Screens, UpperCaseAloneKeepsTheDoorWaiting) {
    headless::PushKeys("YN");
    AnswerLater(2);
    EXPECT_EQ(Exit("main"), -1);
    // Had the N answered, the result would be -1 too, but before the button came at poll 200.
    EXPECT_GE(polls, 200);
}

TEST_F(Screens, CancelPutsTheOpenDoorBack) {
    App.DoorMode = "CD";
    RefreshDoor();
    headless::PushKey('n');
    EXPECT_EQ(Exit("CD"), -1);
    EXPECT_EQ(App.DoorMode.Text(), "CD");
    EXPECT_EQ(App.LastDoorMode.Text(), "CD");
    // This point lies in the Yes box and the next one in the title strip, DarkGray and Blue while
    // the panel shows, so the door's LightGray proves it was redrawn.
    EXPECT_EQ(Pixel(370, 320), LightGray) << "the door covers the panel";
    EXPECT_EQ(Pixel(450, 190), LightGray);

    headless::PushKey('n');
    EXPECT_EQ(Exit("main"), -1);
    EXPECT_EQ(Pixel(370, 320), DarkGray) << "with no door the panel stays";
}

// Inside one of the two yellow ellipses.
bool OnTheEllipses(int x, int y) {
    // A point is inside when the squares of its distances, each divided by the radius, add up to
    // at most 1. On row 240 of the upper ellipse, x 25 gives (295/300)², about 0.97, and x 15
    // gives (305/300)², about 1.03.
    auto inside = [&](double cx, double cy, double rx, double ry) {
        return std::pow((x - cx) / rx, 2) + std::pow((y - cy) / ry, 2) <= 1.0;
    };
    return inside(320, 240, 300, 200) || inside(320, 400, 310, 135);
}

TEST_F(Screens, AboutScreenTextStaysOnTheEllipses) {
    // Covers the main screen, so that blue or black left from it isn't taken for the about
    // screen's text.
    SetFillStyle(SolidFill, DarkGray);
    Bar(0, 0, 639, 479);
    headless::PushKey(' ');
    AboutScreen();
    EXPECT_EQ(Pixel(25, 240), Yellow);
    EXPECT_EQ(Pixel(15, 240), DarkGray) << "outside the upper ellipse";
    EXPECT_EQ(Pixel(320, 479), Yellow) << "the lower ellipse, clipped at the bottom";
    EXPECT_EQ(Pixel(5, 470), DarkGray);
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            if (Pixel(x, y) == Blue || Pixel(x, y) == Black) {
                // Stops at the first stray pixel instead of reporting each one.
                ASSERT_TRUE(OnTheEllipses(x, y)) << "text at (" << x << ", " << y << ")";
            }
    EXPECT_TRUE(AnyPixel(234, 50, 420, 80, Black)) << "title";
    for (const AboutLine &line : AboutLines)
        EXPECT_TRUE(AnyPixel(line.X, line.Y, line.X + 300, line.Y + 12, Blue))
            << "line at y " << line.Y;
}

// A text's own pixels, drawn alone on a cleared screen in the current style (in white, which
// stands out from the cleared black).
struct Ink {
    std::vector<std::pair<int, int>> Pixels;
    // The start values are inside out, so the first pixel found replaces them all; without ink,
    // Right and Bottom stay -1.
    int Left = ScreenWidth, Right = -1, Top = ScreenHeight, Bottom = -1;
};

// Clears the whole screen, so all inks must be taken before the screen under test is drawn. The
// caller sets the font and size.
Ink InkOf(int16_t x, int16_t y, const char *text) {
    ClearDevice();
    SetColor(White);
    OutTextXY(x, y, text);
    Ink ink;
    for (int row = 0; row < ScreenHeight; ++row)
        for (int column = 0; column < ScreenWidth; ++column)
            if (Pixel(column, row) == White) {
                ink.Pixels.emplace_back(column, row);
                ink.Left = std::min(ink.Left, column);
                ink.Right = std::max(ink.Right, column);
                ink.Top = std::min(ink.Top, row);
                ink.Bottom = std::max(ink.Bottom, row);
            }
    return ink;
}

// The fourteen lines stand 14 to 18 rows apart; each leaves the row above the next one's letters
// clear.
TEST_F(Screens, AboutScreenLinesLeaveARowBetweenThem) {
    // Written out again and compared with AboutLines, so moving a line means changing both.
    constexpr int16_t Corners[14][2] = {{92, 130}, {87, 148}, {81, 166}, {76, 182}, {35, 200},
                                        {37, 218}, {50, 234}, {55, 250}, {60, 264}, {60, 280},
                                        {60, 295}, {60, 310}, {60, 326}, {60, 342}};
    SetTextStyle(SansSerifFont, HorizDir, 1);
    std::vector<Ink> lines;
    for (int k = 0; k < 14; ++k) {
        const int16_t x = Corners[k][0], y = Corners[k][1];
        const char *text = AboutLines[k].Text;
        EXPECT_EQ(AboutLines[k].X, x);
        EXPECT_EQ(AboutLines[k].Y, y);
        lines.push_back(InkOf(x, y, text));
        const Ink &ink = lines.back();
        // Without ink the count of missing pixels further down would be 0 and prove nothing.
        ASSERT_FALSE(ink.Pixels.empty()) << text;
        EXPECT_GE(ink.Top, y) << text;
        EXPECT_LT(ink.Bottom, y + TextHeight(text)) << text;
    }

    SetFillStyle(SolidFill, DarkGray);
    Bar(0, 0, 639, 479);
    headless::PushKey(' ');
    AboutScreen();
    for (int k = 0; k < 14; ++k) {
        int missing = 0;
        for (auto [x, y] : lines[k].Pixels)
            missing += Pixel(x, y) != Blue;
        EXPECT_EQ(missing, 0) << "the about screen draws \"" << AboutLines[k].Text
                              << "\" in another place or style";
    }
    for (int k = 0; k + 1 < 14; ++k) {
        const Ink &upper = lines[k], &lower = lines[k + 1];
        SCOPED_TRACE("lines at y " + std::to_string(Corners[k][1]) + " and " +
                     std::to_string(Corners[k + 1][1]));
        // With the upper line's last row at 140, the lower one may start at 142 but not at 141.
        EXPECT_LT(upper.Bottom, lower.Top - 1);
        const int clear = lower.Top - 1;
        // The inks were taken one by one; this looks at the finished screen, across the width of
        // both lines.
        EXPECT_FALSE(AnyPixel(std::min(upper.Left, lower.Left), clear,
                              std::max(upper.Right, lower.Right), clear, Blue))
            << "row " << clear;
    }
}

// The linking word hangs 17 rows below the title's top, between its letters' columns.
TEST_F(Screens, AboutScreenTitleKeepsARowAboveTheWordUnderIt) {
    SetTextStyle(SansSerifFont, HorizDir, 3);
    const Ink title = InkOf(234, 50, "KORVENA");
    ASSERT_FALSE(title.Pixels.empty());
    SetFillStyle(SolidFill, DarkGray);
    Bar(0, 0, 639, 479);
    headless::PushKey(' ');
    AboutScreen();
    int missing = 0;
    for (auto [x, y] : title.Pixels)
        missing += Pixel(x, y) != Black;
    EXPECT_EQ(missing, 0) << "the title in another place or style";
    const int clear = title.Bottom + 1;
    EXPECT_FALSE(AnyPixel(title.Left, clear, title.Right, clear, Black)) << "row " << clear;
    // Keeps the check above from passing merely because the word isn't drawn.
    EXPECT_TRUE(AnyPixel(title.Left, clear + 1, title.Right, 84, Black)) << "the word under it";
}

TEST_F(Screens, AboutScreenBeepsAfterAPendingKey) {
    // The length 2 keeps the zero byte, at which a plain literal would end.
    headless::PushKeys(std::string("\x00;", 2)); // an extended key: the scan code stays
    AboutScreen();
    EXPECT_EQ(headless::PendingKeys(), 1u);
    const auto log = headless::SpeakerLog();
    // Asserted, since the lines below index three entries.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].Hertz, 1000);
    EXPECT_EQ(log[1].Hertz, 0xFFFF);
    EXPECT_EQ(log[1].Delay, 10);
    EXPECT_EQ(log[2].Hertz, 0);
}

} // namespace
