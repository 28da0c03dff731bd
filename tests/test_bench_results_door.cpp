// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The results door: its frame and rows, the devices' labels, the figure texts and bars, Space
// only.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <string_view>

#include "bench/devices.h"
#include "bench/results_door.h"
#include "door_test_support.h"

namespace {

using namespace door_test;

int16_t RowY(int row, int offset) { return int16_t(offset + 40 * row); }

TEST_F(DoorTest, ResultsDoorFrameAndRowsLieWhereTheyAreDrawn) {
    App.DoorMode = "HDD";
    headless::TypeWhenAsked(" ");
    ShowResultsDoor(ResultLabels(App.DoorMode.View()));
    SavePicture("results_door");
    EXPECT_EQ(GetPixel(300, 110), Blue); // title band
    EXPECT_EQ(GetPixel(20, 300), Blue);  // frame
    EXPECT_EQ(GetPixel(600, 380), Blue);
    EXPECT_EQ(GetPixel(400, 380), LightGray); // body
    EXPECT_EQ(GetPixel(19, 300), Black);
    EXPECT_EQ(GetPixel(300, 401), Black);
    for (int row = 1; row <= 4; ++row) {
        EXPECT_EQ(GetPixel(21, RowY(row, 121)), White) << row; // separators, 21 to 599
        EXPECT_EQ(GetPixel(599, RowY(row, 121)), White) << row;
        EXPECT_EQ(GetPixel(400, RowY(row, 122)), LightGray) << row;
    }
    ExpectTextAt(25, 102, "TEST RESULTS DOOR...", Yellow, SansSerifFont);
    ExpectTextAt(150, 345, "Press Space to key to continoue...", Yellow, SansSerifFont);
}

struct LabelCase {
    const char *Mode;
    const char *Rows[4];
};

class ResultsLabels : public DoorTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(ResultsLabels, RowsCarryTheDevicesLabels) {
    App.DoorMode = GetParam().Mode;
    headless::TypeWhenAsked(" ");
    ShowResultsDoor(ResultLabels(App.DoorMode.View()));
    for (int row = 1; row <= 4; ++row) {
        const std::string_view label = GetParam().Rows[row - 1];
        if (label.empty()) {
            for (int16_t x = 22; x < 120; ++x)
                for (int16_t y = RowY(row, 125); y < RowY(row, 133); ++y)
                    ASSERT_NE(GetPixel(x, y), White) << "no label in row " << row;
        } else {
            // A long label runs under the row's bar, drawn after it from x = 105 at the least.
            ExpectTextAt(22, RowY(row, 125), label, White, DefaultFont, 105);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Devices, ResultsLabels,
    ::testing::Values(LabelCase{"HDD", {"64K Seq.R", "32K SeqR", "64K Write", "Rand. Read"}},
                      LabelCase{"FDD", {"1K Seq.Read", "NO test", "1K Seq.Write", "Rand. Read"}},
                      LabelCase{"CD", {"Seq.Read", "No test", "No test", "Rand. Read"}},
                      LabelCase{"main", {"", "", "", ""}}),
    [](const ::testing::TestParamInfo<LabelCase> &info) { return info.param.Mode; });

TEST_F(DoorTest, FigureTextsShowBytesPerSecondOrNotTested) {
    App.DoorMode = "CD";
    App.SeqResults[1] = 0;
    App.SeqResults[2] = 1234567;
    App.SeqResults[3] = -5;
    App.RandResult = INT32_MIN;
    headless::TypeWhenAsked(" ");
    ShowResultsDoor(ResultLabels(App.DoorMode.View()));
    const char *texts[4] = {"Not tested", "1234567 bytes/sec", "-5 bytes/sec",
                            "-2147483648 bytes/se"}; // cut to 20 characters
    for (int row = 1; row <= 4; ++row)
        ExpectTextAt(126, RowY(row, 127), texts[row - 1], Yellow, DefaultFont);
}

// A figure timed across a stop of the process is not the device's: its row says so and has an
// empty slot's bar; a 0 stays "Not tested" whatever its mark.
TEST_F(DoorTest, DisturbedFiguresSayItAndDrawNoBar) {
    App.DoorMode = "HDD";
    const int64_t figures[4] = {93443203, 0, 1967120743, 277340};
    const bool disturbed[4] = {true, true, false, true};
    for (int slot = 1; slot <= 3; ++slot) {
        App.SeqResults[slot] = figures[slot - 1];
        App.SeqDisturbed[slot] = disturbed[slot - 1];
    }
    App.RandResult = figures[3];
    App.RandDisturbed = disturbed[3];
    headless::TypeWhenAsked(" ");
    ShowResultsDoor(ResultLabels(App.DoorMode.View()));
    // Below the figure texts: an empty slot's bar from 105 to 125; row 3's runs off the screen.
    const int16_t rights[4] = {125, 125, 639, 125};
    const int16_t lefts[4] = {105, 105, 125, 105};
    for (int row = 1; row <= 4; ++row)
        for (int16_t x = 0; x < ScreenWidth; ++x) {
            const bool inside = x >= lefts[row - 1] && x <= rights[row - 1];
            ASSERT_EQ(GetPixel(x, RowY(row, 145)) == Magenta, inside)
                << "row " << row << ", x " << x;
        }
    const char *texts[4] = {"Disturbed (stopped)", "Not tested", "1967120743 bytes/sec",
                            "Disturbed (stopped)"};
    for (int row = 1; row <= 4; ++row)
        ExpectTextAt(126, RowY(row, 127), texts[row - 1], Yellow, DefaultFont);
}

struct BarCase {
    int32_t Figure;
    int16_t Left, Right; // the bar's columns at a height below its text
};

class ResultsBars : public DoorTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(ResultsBars, BarEndsAtFigureDiv30000Plus105) {
    App.DoorMode = "HDD";
    App.SeqResults[1] = GetParam().Figure;
    headless::TypeWhenAsked(" ");
    ShowResultsDoor(ResultLabels(App.DoorMode.View()));
    const int16_t y = RowY(1, 145); // bar rows 165 to 190; the figure text ends at 174
    for (int16_t x = 0; x < ScreenWidth; ++x) {
        const bool inside = x >= GetParam().Left && x <= GetParam().Right;
        ASSERT_EQ(GetPixel(x, y) == Magenta, inside) << "x " << x;
    }
    EXPECT_EQ(GetPixel(GetParam().Left, 165), Magenta);
    EXPECT_EQ(GetPixel(GetParam().Left, 190), Magenta);
    EXPECT_NE(GetPixel(GetParam().Left, 164), Magenta);
    EXPECT_NE(GetPixel(GetParam().Left, 191), Magenta);
}

INSTANTIATE_TEST_SUITE_P(
    Figures, ResultsBars,
    ::testing::Values(BarCase{1234567, 125, 146}, // length 41
                      BarCase{600000, 125, 125},  // length 20: a bar one column wide
                      // An empty slot: corners (125, top) and (105, bottom).
                      BarCase{0, 105, 125}, BarCase{14880000, 125, 601}, // past the border
                      // A 16-bit coordinate would wrap; the bar runs off the screen instead.
                      BarCase{2000000000, 125, 639}),
    [](const ::testing::TestParamInfo<BarCase> &info) {
        return "Figure" + std::to_string(info.param.Figure);
    });

TEST_F(DoorTest, ResultsDoorClosesOnlyWithSpace) {
    App.DoorMode = "FDD";
    headless::TypeWhenAsked(std::string("ab\r\x1b\0H q", 8));
    ShowResultsDoor(ResultLabels(App.DoorMode.View()));
    EXPECT_EQ(headless::KeysNotYetTyped(), 1u); // the 'q' after the Space is left
    headless::TypeWhenAsked("xyz\r");
    headless::SetIdlePollLimit(200);
    EXPECT_THROW(ShowResultsDoor(ResultLabels(App.DoorMode.View())), headless::ScriptExhausted);
}

// Keys typed before the door was drawn (during the tests) are not its answers, a Space among them
// neither; a Space typed once it is seen closes it.
TEST_F(DoorTest, ResultsDoorAnswersOnlyKeysTypedOnceItIsSeen) {
    App.DoorMode = "HDD";
    headless::PushKeys("  x ");
    headless::TypeWhenAsked("q ");
    headless::SetIdlePollLimit(200);
    ShowResultsDoor(ResultLabels(App.DoorMode.View()));
    EXPECT_EQ(headless::PendingKeys(), 0u);
    EXPECT_EQ(headless::KeysNotYetTyped(), 0u) << "closed before the Space typed for it";
}

} // namespace
