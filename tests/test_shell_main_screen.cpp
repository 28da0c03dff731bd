// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The main screen's picture and the status line under the top bar.
#include <gtest/gtest.h>

#include "appstate/app_state.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/script.h"
#include "shell/main_screen.h"
#include "shell_test_support.h"

namespace {

using namespace shell_test;

// The tests change App and paint on the screen, so each one begins again from a reset platform and
// a newly started shell.
class MainScreen : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Reset();
        StartShell();
    }
};

// One point to probe: Colour is the palette index expected there, and What goes into the failure
// message.
struct PixelCase {
    int16_t X, Y;
    uint8_t Colour;
    const char *What;
};

// The picture as the start leaves it, before any RefreshStatusLine, so (320, 90) is still
// background. Neighbouring points pin the edges of a shape: around the disc's centre at x 250, x
// 257 is on the ring of radius 7, 258 in the gap and 259 on the ring of radius 9.
const PixelCase MainScreenPixels[] = {
    {300, 300, DarkGray, "background"},
    {300, 200, DarkGray, "door area"},
    {75, 60, Blue, "floppy body"},
    {85, 45, Black, "floppy hub"},
    {98, 37, Black, "floppy notch"},
    {153, 62, LightGreen, "hard-disk body"},
    {168, 53, Black, "hard-disk spot"},
    {257, 50, LightGray, "disc ring radius 7"},
    {258, 50, DarkGray, "disc ring radius 8"},
    {259, 50, White, "disc ring radius 9"},
    {250, 40, LightGray, "disc ring radius 10, top"},
    {239, 50, DarkGray, "disc ring radius 11, left"},
    {250, 69, LightGray, "disc ring radius 19, bottom"},
    {250, 50, DarkGray, "disc centre"},
    {14, 40, Brown, "door leaf"},
    {25, 30, Brown, "door opening"},
    {28, 30, Black, "door frame outline"},
    {22, 30, Black, "inner edge of the opening"},
    {10, 30, Black, "leaf outline"},
    {0, 240, Red, "left border"},
    {639, 240, Red, "right border"},
    {320, 0, Red, "top border"},
    {320, 479, Red, "bottom border"},
    {320, 75, Red, "bottom of the top bar"},
    {50, 40, Red, "separator at 50"},
    {110, 40, Red, "separator at 110"},
    {195, 40, Red, "separator at 195"},
    {280, 40, Red, "separator at 280"},
    {585, 40, Red, "separator at 585"},
    {596, 40, Yellow, "setup: yellow column"},
    {609, 50, LightGreen, "setup: light green column"},
    {622, 40, Magenta, "setup: magenta column"},
    {603, 50, DarkGray, "setup: gap between columns"},
    {320, 90, DarkGray, "status line before its first refresh"},
};

TEST_F(MainScreen, DrawsEachPartInItsColour) {
    for (const PixelCase &c : MainScreenPixels)
        EXPECT_EQ(Pixel(c.X, c.Y), c.Colour) << c.What << " at (" << c.X << ", " << c.Y << ")";
}

// Text is looked for as at least one pixel of its colour inside a box, which shows that something
// is written there but not which letters.
TEST_F(MainScreen, LabelsAndBannerAreWritten) {
    EXPECT_TRUE(AnyPixel(158, 40, 182, 48, Black)) << "HDD on the hard-disk body";
    EXPECT_TRUE(AnyPixel(8, 58, 40, 66, Black)) << "EXIT";
    EXPECT_TRUE(AnyPixel(55, 10, 105, 18, Yellow)) << "Floppy";
    EXPECT_TRUE(AnyPixel(113, 10, 185, 18, Yellow)) << "Hard-disk";
    EXPECT_TRUE(AnyPixel(200, 10, 250, 18, Yellow)) << "CD-ROM";
    EXPECT_TRUE(AnyPixel(591, 12, 631, 20, Yellow)) << "Setup";
    // The boxes start 20 rows apart and reach 18 down, so they do not overlap and each banner line
    // has to supply its own pixels.
    for (int y : {5, 25, 45})
        EXPECT_TRUE(AnyPixel(290, y, 584, y + 18, Yellow)) << "banner line at y " << y;
    // The strip lies between the separator at 585 and the Setup label's box from 591, so yellow
    // here could only have run over from the banner.
    EXPECT_FALSE(AnyPixel(586, 1, 590, 74, Yellow)) << "banner text stays inside its cell";
}

// The drawing colour is state that outlasts the start: later drawing that sets no colour of its
// own uses it.
TEST_F(MainScreen, LeavesYellowInForce) { EXPECT_EQ(GetColor(), Yellow); }

TEST_F(MainScreen, StatusLineDrawsOnlyOnChange) {
    RefreshStatusLine(); // the first pass shows entry 1
    EXPECT_EQ(App.ShownStatusIndex, 1);
    EXPECT_EQ(Pixel(600, 92), LightGray);
    EXPECT_EQ(Pixel(2, 80), LightGray);
    EXPECT_EQ(Pixel(637, 104), LightGray);
    EXPECT_EQ(Pixel(0, 92), Red) << "the border stays";
    EXPECT_EQ(Pixel(1, 92), DarkGray);
    EXPECT_EQ(Pixel(320, 105), DarkGray);
    EXPECT_TRUE(AnyPixel(10, 80, 300, 104, Black)) << "the text of entry 1";

    // A blue mark inside the bar: a redraw would paint it light gray, so its survival shows that
    // the second call drew nothing.
    PutPixel(600, 92, Blue);
    RefreshStatusLine();
    EXPECT_EQ(Pixel(600, 92), Blue) << "redrawn without a change";

    App.StatusIndex = 9;
    RefreshStatusLine();
    EXPECT_EQ(App.ShownStatusIndex, 9);
    EXPECT_EQ(Pixel(600, 92), LightGray);
}

TEST_F(MainScreen, AShorterTextLeavesNothingOfALongerOne) {
    // The longer text has to come first, or there would be nothing for the shorter one to leave
    // behind.
    App.StatusIndex = 9; // "Perform full test with read and write to disk"
    RefreshStatusLine();
    App.StatusIndex = 3; // "Hard Disk Drives tests"
    RefreshStatusLine();
    // The text starts at x 10, so a width of 176 would give an end of 186 and a search for
    // leftovers from 188 to the bar's right edge.
    const int end = 10 + TextWidth(App.StatusTexts[3]);
    // Without this check an empty status line would pass the next one.
    EXPECT_TRUE(AnyPixel(10, 80, end, 104, Black));
    EXPECT_FALSE(AnyPixel(end + 2, 80, 637, 104, Black));
}

} // namespace
