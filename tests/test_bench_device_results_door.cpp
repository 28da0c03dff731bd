// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The device tests' results door: bars scaled to the largest figure in the read and write
// colours, the rows' texts and marks, how the run was measured in the foot, and Space.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/device_results_door.h"
#include "bench/history.h"
#include "bench_test_support.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/png.h"
#include "platform/machine/script.h"
#include "test_faults_support.h"

namespace {

constexpr const char *Labels[8] = {"SEQ1M Q8T1 Read",  "SEQ1M Q8T1 Write", "SEQ1M Q1T1 Read",
                                   "SEQ1M Q1T1 Write", "RND4K Q32T1 Read", "RND4K Q32T1 Write",
                                   "RND4K Q1T1 Read",  "RND4K Q1T1 Write"};

constexpr FigureMark M = FigureMark::Measured, Stopped = FigureMark::Stopped,
                     NotTested = FigureMark::NotTested, Failed = FigureMark::Failed,
                     Disturbed = FigureMark::Disturbed;

struct Row {
    double Megabytes; // a second, decimal
    FigureMark Mark = M;
};

DeviceDoorFigures Figures(const std::vector<Row> &rows, bool direct = true,
                          std::string engine = "io_uring") {
    DeviceDoorFigures figures;
    for (std::size_t k = 0; k < 8; ++k) {
        const Row row = k < rows.size() ? rows[k] : Row{0, NotTested};
        const double block = k < 4 ? 1 << 20 : 4096;
        figures.Rows[k] = {Labels[k], row.Megabytes * 1e6, row.Megabytes * 1e6 / block, k % 2 == 1,
                           row.Mark};
    }
    figures.Direct = direct;
    figures.Engine = std::move(engine);
    return figures;
}

int16_t RowTop(std::size_t k) { return int16_t(DeviceDoorFirstRowTop + DeviceDoorRowPitch * k); }
// Below the row's texts, inside its bar.
int16_t BarProbe(std::size_t k) { return int16_t(RowTop(k) + DeviceDoorBarHeight - 2); }

std::vector<uint8_t> Screen() {
    return {FramebufferPixels(), FramebufferPixels() + ScreenWidth * ScreenHeight};
}

// The door shown over the main screen's dark grey field, closed by a Space typed for it.
std::vector<uint8_t> ShowDoor(const DeviceDoorFigures &figures, const char *picture = nullptr) {
    bench_test::StartBenchMachine();
    SetFillStyle(SolidFill, DarkGray);
    Bar(0, 0, ScreenWidth - 1, ScreenHeight - 1);
    headless::SetIdlePollLimit(100000);
    headless::TypeWhenAsked(" ");
    ShowDeviceResultsDoor(figures);
    if (const char *directory = std::getenv("KORVENA_PICTURES"); directory && picture)
        SaveFramebufferPng(std::string(directory) + "/" + picture + ".png");
    return Screen();
}

// The text at (x, y) as it is drawn alone there, in the 8 x 8 font unless told.
bool TextAt(const std::vector<uint8_t> &screen, int x, int y, const std::string &text,
            uint8_t colour, uint16_t font = DefaultFont) {
    SetTextStyle(font, HorizDir, 1);
    const int width = TextWidth(text), height = TextHeight(text);
    using faults_test::MarginX, faults_test::MarginY;
    return faults_test::ShowsText(screen, x - MarginX - 1, y - MarginY - 1, x + width + MarginX + 2,
                                  y + height + MarginY + 2, text, colour, font);
}

// The columns of a row inside the door's frame where it has colour, at its bar's probe line.
std::vector<int> ColumnsOf(const std::vector<uint8_t> &screen, std::size_t k, uint8_t colour) {
    std::vector<int> columns;
    for (int x = 21; x < 600; ++x)
        if (screen[BarProbe(k) * ScreenWidth + x] == colour)
            columns.push_back(x);
    return columns;
}

TEST(DeviceResultsDoor, FrameTitleHeadAndPromptInTheDoorsLook) {
    const std::vector<uint8_t> screen = ShowDoor(Figures({{4903.2}}));
    EXPECT_EQ(screen[110 * ScreenWidth + 300], Blue); // title band
    EXPECT_EQ(screen[300 * ScreenWidth + 20], Blue);  // frame
    EXPECT_EQ(screen[380 * ScreenWidth + 600], Blue);
    EXPECT_EQ(screen[395 * ScreenWidth + 400], LightGray);
    EXPECT_EQ(screen[300 * ScreenWidth + 19], DarkGray); // outside it, what was there
    EXPECT_TRUE(TextAt(screen, 25, 102, "DEVICE TEST RESULTS DOOR...", Yellow, SansSerifFont));
    EXPECT_TRUE(TextAt(screen, 22, DeviceDoorHeadTop,
                       "Each job's best pass, 1 MB = 1 000 000 bytes", Black));
    EXPECT_TRUE(
        TextAt(screen, 150, DeviceDoorPromptTop, "Press Space to leave", Yellow, SansSerifFont));
    for (std::size_t k = 0; k < 8; ++k) {
        EXPECT_TRUE(TextAt(screen, 22, RowTop(k), Labels[k], White)) << Labels[k];
        EXPECT_EQ(screen[(RowTop(k) - 4) * ScreenWidth + 21], White) << k; // the row's line
        EXPECT_EQ(screen[(RowTop(k) - 4) * ScreenWidth + 599], White) << k;
    }
}

struct BarCase {
    const char *Name;
    std::vector<Row> Rows;
};

class DeviceBars : public ::testing::TestWithParam<BarCase> {};

// Each figure's bar starts at the bar origin, reads in the read colour and writes in the write
// colour; the largest figure shown has the full length and any other its share of it, within a
// pixel. A row without a figure has no bar, and no number of its own sets the scale.
TEST_P(DeviceBars, LengthsAreTheFiguresShareOfTheLargest) {
    const DeviceDoorFigures figures = Figures(GetParam().Rows);
    const std::vector<uint8_t> screen = ShowDoor(figures, GetParam().Name);
    double largest = 0;
    for (const Row &row : GetParam().Rows)
        if (row.Mark == M)
            largest = std::max(largest, row.Megabytes);
    for (std::size_t k = 0; k < 8; ++k) {
        const bool write = k % 2 == 1;
        const uint8_t colour = write ? DeviceDoorWriteColour : DeviceDoorReadColour;
        const uint8_t other = write ? DeviceDoorReadColour : DeviceDoorWriteColour;
        const std::vector<int> columns = ColumnsOf(screen, k, colour);
        EXPECT_TRUE(ColumnsOf(screen, k, other).empty()) << Labels[k];
        const bool shown = k < GetParam().Rows.size() && GetParam().Rows[k].Mark == M;
        if (!shown) {
            EXPECT_TRUE(columns.empty()) << Labels[k] << " has a bar";
            continue;
        }
        ASSERT_FALSE(columns.empty()) << Labels[k];
        EXPECT_EQ(columns.front(), DeviceDoorBarLeft) << Labels[k];
        EXPECT_EQ(int(columns.size()), columns.back() - columns.front() + 1) << "one bar";
        const double end =
            DeviceDoorBarLeft + GetParam().Rows[k].Megabytes / largest * DeviceDoorLongestBar;
        EXPECT_LE(std::abs(columns.back() - end), 1.0) << Labels[k];
        if (GetParam().Rows[k].Megabytes == largest) {
            EXPECT_EQ(columns.back(), DeviceDoorBarLeft + DeviceDoorLongestBar) << Labels[k];
        }
        // The bar's full height, and nothing of it over the row's line or under the next.
        const std::size_t x = DeviceDoorBarLeft;
        EXPECT_EQ(screen[RowTop(k) * ScreenWidth + x], colour);
        EXPECT_EQ(screen[(RowTop(k) + DeviceDoorBarHeight) * ScreenWidth + x], colour);
        EXPECT_NE(screen[(RowTop(k) - 1) * ScreenWidth + x], colour);
        EXPECT_NE(screen[(RowTop(k) + DeviceDoorBarHeight + 1) * ScreenWidth + x], colour);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Figures, DeviceBars,
    ::testing::Values(
        BarCase{"VirtioDisk",
                {{4903.2}, {2100.4}, {1500.7}, {1200.3}, {798.7}, {400.1}, {120.4}, {90.2}}},
        // The largest a write; halves and quarters of it; a figure of 0 a bar of one column.
        BarCase{"HalvesOfAWrite", {{500}, {250}, {125}, {1000}, {0}, {333.3}, {1}, {999.9}}},
        // A stopped job's bytes so far are no figure: neither a bar nor the scale.
        BarCase{"MarksDrawNoBar",
                {{100},
                 {9000, Stopped},
                 {50},
                 {9000, Failed},
                 {9000, Disturbed},
                 {25},
                 {9000, NotTested}}},
        BarCase{"NothingMeasured", {{0, Stopped}, {0, Stopped}}}),
    [](const ::testing::TestParamInfo<BarCase> &info) { return info.param.Name; });

struct TextCase {
    const char *Name;
    Row Figure;
    const char *Text; // from the bar's origin, or beside a bar too short to hold it
    uint8_t Colour;
    bool Beside;
    const char *Iops; // "" for none
};

class DeviceRowTexts : public ::testing::TestWithParam<TextCase> {};

// Row 5 (RND4K Q32T1 Read) says its figure in decimal megabytes and its IOPS; a row without a
// figure says its mark, and has no IOPS.
TEST_P(DeviceRowTexts, SayTheFigureOrTheMark) {
    const TextCase &c = GetParam();
    constexpr std::size_t k = 4;
    // Row 1 holds the largest figure but one case: 1000 MB/s.
    const std::vector<uint8_t> screen = ShowDoor(Figures({{1000}, {}, {}, {}, c.Figure}));
    const int y = RowTop(k) + 2;
    if (c.Beside) {
        const std::vector<int> bar = ColumnsOf(screen, k, DeviceDoorReadColour);
        ASSERT_FALSE(bar.empty());
        EXPECT_TRUE(TextAt(screen, bar.back() + DeviceDoorTextGap, y, c.Text, c.Colour));
    } else {
        EXPECT_TRUE(TextAt(screen, DeviceDoorBarLeft + 1, y, c.Text, c.Colour));
    }
    const std::string iops = c.Iops;
    if (!iops.empty()) {
        EXPECT_TRUE(TextAt(screen, DeviceDoorIopsRight + 1 - 8 * int(iops.size()), y, iops, Black));
    } else {
        for (int x = 400; x < 600; ++x)
            for (int dy = 0; dy < 8; ++dy)
                ASSERT_EQ(screen[(y + dy) * ScreenWidth + x], LightGray) << "x " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DeviceRowTexts,
    ::testing::Values(
        TextCase{"Long", {798.72}, "798.7 MB/s", Yellow, false, "195000 IOPS"},
        TextCase{"RoundsToOneDecimal", {3999.96}, "4000.0 MB/s", Yellow, false, "976553 IOPS"},
        TextCase{"Short", {120.4}, "120.4 MB/s", Black, true, "29395 IOPS"},
        TextCase{"Zero", {0}, "0.0 MB/s", Black, true, "0 IOPS"},
        TextCase{"Stopped", {700, Stopped}, "Stopped", Black, false, ""},
        TextCase{"NotTested", {0, NotTested}, "Not tested", Black, false, ""},
        TextCase{"Failed", {0, Failed}, "Failed", DeviceDoorFallbackColour, false, ""},
        TextCase{"Disturbed", {700, Disturbed}, "Disturbed (stopped)", Black, false, ""},
        // A figure that is no number is not drawn as one.
        TextCase{"NotANumber", {std::nan("")}, "Failed", DeviceDoorFallbackColour, false, ""}),
    [](const ::testing::TestParamInfo<TextCase> &info) { return info.param.Name; });

struct FootCase {
    const char *Name;
    bool Direct;
    const char *Engine;
    std::vector<std::pair<const char *, uint8_t>> Pieces; // from x 22, one after another
};

class DeviceFoot : public ::testing::TestWithParam<FootCase> {};

// The foot says how the run was measured; "buffered" and "threads" only where they apply, in the
// fallback colour, which the foot has nowhere else.
TEST_P(DeviceFoot, SaysBufferedAndThreadsOnlyWhereTheyApply) {
    const FootCase &c = GetParam();
    const std::vector<uint8_t> screen = ShowDoor(Figures({{4903.2}}, c.Direct, c.Engine), c.Name);
    int x = 22, fallback = 0;
    for (const auto &[text, colour] : c.Pieces) {
        EXPECT_TRUE(TextAt(screen, x, DeviceDoorFootTop, text, colour)) << text;
        x += 8 * int(std::string_view(text).size());
        if (colour == DeviceDoorFallbackColour)
            fallback += 8 * int(std::string_view(text).size());
    }
    int inked = 0;
    for (int px = 21; px < 600; ++px)
        for (int dy = 0; dy < 8; ++dy)
            inked +=
                screen[(DeviceDoorFootTop + dy) * ScreenWidth + px] == DeviceDoorFallbackColour;
    EXPECT_EQ(inked > 0, fallback > 0);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, DeviceFoot,
    ::testing::Values(
        FootCase{"DirectIoUring", true, "io_uring", {{"Measured: direct I/O, io_uring", Black}}},
        FootCase{
            "Buffered",
            false,
            "io_uring",
            {{"Measured: ", Black}, {"buffered", DeviceDoorFallbackColour}, {", io_uring", Black}}},
        FootCase{"Threads",
                 true,
                 "threads",
                 {{"Measured: direct I/O, ", Black}, {"threads", DeviceDoorFallbackColour}}},
        FootCase{"BufferedThreads",
                 false,
                 "threads",
                 {{"Measured: ", Black},
                  {"buffered", DeviceDoorFallbackColour},
                  {", ", Black},
                  {"threads", DeviceDoorFallbackColour}}}),
    [](const ::testing::TestParamInfo<FootCase> &info) { return info.param.Name; });

struct KeysCase {
    const char *Name;
    std::string Before; // typed while the tests ran
    std::string Typed;  // typed one by one once the door waits
    bool Closes;
    std::size_t Left; // of Typed, when it closes
};

class DeviceDoorKeys : public ::testing::TestWithParam<KeysCase> {};

// Only a Space typed once the door is seen closes it: not one typed during the tests, not another
// key, not an extended key whose scan code is a Space's character (Alt+D).
TEST_P(DeviceDoorKeys, OnlyASpaceTypedForItClosesIt) {
    const KeysCase &c = GetParam();
    bench_test::StartBenchMachine();
    headless::PushKeys(c.Before);
    headless::TypeWhenAsked(c.Typed);
    headless::SetIdlePollLimit(200);
    if (!c.Closes) {
        EXPECT_THROW(ShowDeviceResultsDoor(Figures({{1}})), headless::ScriptExhausted);
        return;
    }
    ShowDeviceResultsDoor(Figures({{1}}));
    EXPECT_EQ(headless::PendingKeys(), 0u);
    EXPECT_EQ(headless::KeysNotYetTyped(), c.Left);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DeviceDoorKeys,
    ::testing::Values(KeysCase{"Space", "", " ", true, 0},
                      KeysCase{"SpacesTypedBefore", "  x ", "q ", true, 0},
                      KeysCase{"OtherKeysFirst", "", std::string("ab\r\x1b\0H q", 8), true, 1},
                      KeysCase{"ExtendedKeyIsNoSpace", "", std::string("\0 ", 2), false, 0},
                      KeysCase{"NoSpace", "", "xyz\r\x1b", false, 0}),
    [](const ::testing::TestParamInfo<KeysCase> &info) { return info.param.Name; });

} // namespace
