// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The results door (geometry, labels, figure texts, Space only), the test dispatch, and the error
// panel that a failing test shows before the results door.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "appstate/app_state.h"
#include "bench/devices.h"
#include "bench/dispatch.h"
#include "bench/error_panel.h"
#include "bench/results_door.h"
#include "bench_test_support.h"
#include "drive_test_support.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/png.h"
#include "platform/headless/headless.h"
#include "platform/machine/machine.h"
#include "platform/machine/present.h"
#include "platform/machine/services.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/fault_plan.h"
#include "platform/runtime/files.h"
#include "platform/runtime/run_error.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t Untouched[4] = {0, 1111, 2222, 3333};
constexpr int32_t UntouchedRandom = 4444;

int16_t RowY(int row, int offset) { return int16_t(offset + 40 * row); }

// After a run the slots it wrote no longer hold the figures from before it; every other slot is
// 0, "Not tested" (the figures from before are no device's).
void ExpectSlotsWritten(const bool (&written)[5]) { // [1..3] SeqResults, [4] RandResult
    for (int slot = 1; slot <= 3; ++slot) {
        if (written[slot]) {
            EXPECT_NE(App.SeqResults[slot], Untouched[slot]) << slot;
        } else {
            EXPECT_EQ(App.SeqResults[slot], 0) << slot;
        }
    }
    if (written[4]) {
        EXPECT_NE(App.RandResult, UntouchedRandom);
    } else {
        EXPECT_EQ(App.RandResult, 0);
    }
}

// The pixels of colour in the text's box (left of clipRight) are exactly those that OutTextXY of
// that text there, in that colour and style, sets on an empty screen. The screen is put back.
void ExpectTextAt(int16_t x, int16_t y, std::string_view text, uint16_t colour, uint16_t font,
                  int clipRight = ScreenWidth) {
    const std::vector<uint8_t> screen(FramebufferPixels(),
                                      FramebufferPixels() + ScreenWidth * ScreenHeight);
    SetTextStyle(font, HorizDir, 1);
    const int width = TextWidth(text), height = TextHeight(text);
    ClearDevice();
    if (colour == Black) { // black text needs a ground of another colour
        SetFillStyle(SolidFill, White);
        Bar(0, 0, ScreenWidth - 1, ScreenHeight - 1);
    }
    SetColor(colour);
    OutTextXY(x, y, text);
    const std::vector<uint8_t> alone(FramebufferPixels(),
                                     FramebufferPixels() + ScreenWidth * ScreenHeight);
    for (int i = 0; i < ScreenWidth * ScreenHeight; ++i)
        PutPixel(int16_t(i % ScreenWidth), int16_t(i / ScreenWidth), screen[i]);
    int inked = 0, differing = 0;
    for (int py = std::max(0, y - 2); py < std::min(ScreenHeight, y + height + 2); ++py)
        for (int px = std::max(0, x - 2); px < std::min(clipRight, x + width + 2); ++px) {
            const std::size_t i = std::size_t(py) * ScreenWidth + px;
            inked += alone[i] == colour;
            differing += (alone[i] == colour) != (screen[i] == colour);
        }
    EXPECT_GT(inked, 0) << "'" << text << "' draws nothing";
    EXPECT_EQ(differing, 0) << "'" << text << "' at (" << x << ", " << y << ")";
}

void SavePicture(const std::string &name) {
    if (const char *directory = std::getenv("KORVENA_PICTURES"))
        SaveFramebufferPng(std::string(directory) + "/" + name + ".png");
}

int OpenDescriptors() {
    return int(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}));
}

class DoorTest : public ::testing::Test {
protected:
    void SetUp() override {
        bench_test::StartBenchMachine();
        std::copy(std::begin(Untouched), std::end(Untouched), App.SeqResults);
        App.RandResult = UntouchedRandom;
        headless::SetIdlePollLimit(100000);
        heapBefore = HeapUsed();
        root = drives.Make("doors");
        for (const char letter : {'a', 'c', 'd'})
            drives.Map(letter);
    }
    void TearDown() override {
        EXPECT_EQ(HeapUsed(), heapBefore) << "every test gives its block back";
        ClearFileFaults();
    }
    TemporaryDrives drives;
    fs::path root;
    uint32_t heapBefore = 0;
};

// --- Results door ---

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

// --- Dispatch ---

struct DispatchCase {
    const char *Test;
    const char *Device;
    bool Sequential, Random; // which slots the run writes
};

class Dispatch : public DoorTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(Dispatch, RunsTheNamedTestsAndAlwaysOpensTheResultsDoor) {
    App.DoorMode = GetParam().Device;
    headless::TypeWhenAsked(" ");
    RunTest(GetParam().Test, GetParam().Device);
    EXPECT_EQ(GetPixel(300, 110), Blue);
    EXPECT_EQ(headless::PendingKeys(), 0u);
    const bool sequential = GetParam().Sequential;
    ExpectSlotsWritten({false, sequential, sequential, sequential, GetParam().Random});
}

INSTANTIATE_TEST_SUITE_P(
    Names, Dispatch,
    ::testing::Values(
        DispatchCase{"seq", "FDD", true, false}, DispatchCase{"ran", "FDD", false, true},
        DispatchCase{"full", "FDD", true, true}, DispatchCase{"full", "HDD", true, true},
        // An empty CD root: both searches find nothing, the door still opens.
        DispatchCase{"full", "CD", false, false}, DispatchCase{"Full", "FDD", false, false},
        DispatchCase{"full", "fdd", false, false}),
    [](const ::testing::TestParamInfo<DispatchCase> &info) {
        return std::string(info.param.Test) + "_" + info.param.Device;
    });

// A mark goes with its figure: a run clears the marks of the slots it clears, and the slots of
// the device's other test keep theirs with their figures.
TEST_F(DoorTest, DisturbedMarksGoWithTheirSlots) {
    const auto markAll = [] {
        for (bool &disturbed : App.SeqDisturbed)
            disturbed = true;
        App.RandDisturbed = true;
    };
    App.DoorMode = "HDD";
    App.ResultsDevice = "HDD";
    App.HddBlocks = 2;
    markAll();
    headless::TypeWhenAsked(" ");
    RunTest("ran", "HDD");
    EXPECT_FALSE(App.RandDisturbed);
    for (int slot = 1; slot <= 3; ++slot) {
        EXPECT_TRUE(App.SeqDisturbed[slot]) << slot;
        EXPECT_EQ(App.SeqResults[slot], Untouched[slot]) << slot;
    }
    markAll();
    App.DoorMode = "FDD";
    headless::TypeWhenAsked(" ");
    RunTest("seq", "FDD"); // another device: none of the slots from before stays
    for (int slot = 1; slot <= 3; ++slot)
        EXPECT_FALSE(App.SeqDisturbed[slot]) << slot;
    EXPECT_FALSE(App.RandDisturbed);
}

TEST_F(DoorTest, FullHardDiskTestLeavesTheFileIn16KBlocks) {
    App.HddBlocks = 3;
    headless::TypeWhenAsked(" ");
    RunTest("full", "HDD");
    EXPECT_EQ(fs::file_size(root / "c" / "testfile.tmp"), 3u * 16384);
}

// The Space that abandons a CD search is the search's: the results door stays open for a Space
// typed once it is seen, and the full run's random test does not search again (its search would
// run out of entries and say so in red at (X + 210, Y + 70)). The abandoned tests' rows show
// "Not tested", not the figures from before.
TEST_F(DoorTest, TheSpaceThatAbandonsACdSearchLeavesTheResultsDoorOpen) {
    App.DoorMode = "CD";
    for (int i = 0; i < 2000; ++i) // a search that a key can stop before the entries run out
        std::ofstream(root / "d" / ("small" + std::to_string(i) + ".dat")) << "small";
    bool searchGaveUp = false;
    uint64_t pollsWithDoor = 0;
    headless::SetPollHook([&] {
        for (int16_t x = 40 + 210; x < 40 + 300; ++x)
            searchGaveUp = searchGaveUp || GetPixel(x, 140 + 75) == Red;
        if (headless::PollCount() == 300)
            headless::PushKey(' ');
        if (GetPixel(300, 110) == Blue && ++pollsWithDoor == 200)
            headless::PushKey(' ');
    });
    RunTest("full", "CD");
    headless::SetPollHook(nullptr);
    EXPECT_GE(pollsWithDoor, 200u) << "the door closed before a Space was typed for it";
    EXPECT_FALSE(searchGaveUp) << "the random test searched again";
    EXPECT_EQ(headless::PendingKeys(), 0u);
    ExpectSlotsWritten({});
}

// --- A failing test: the error panel, and the program goes on ---

struct FaultCase {
    const char *Name;
    const char *Test;
    const char *Device;
    std::function<void(const fs::path &root)> Arrange;
    uint16_t Code;
    const char *Plain;
    bool SlotsWritten[5]; // [1..3] SeqResults, [4] RandResult
};

class FailingTest : public DoorTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FailingTest, ShowsThePanelThenTheResultsDoor) {
    const FaultCase &c = GetParam();
    App.DoorMode = c.Device;
    App.HddBlocks = 3;
    c.Arrange(root);
    uint8_t *const startBlock = App.IoBuffer;
    const int descriptorsBefore = OpenDescriptors();

    bool panelSeen = false;
    std::string out;
    headless::SetPollHook([&] {
        // The panel is up once its title strip is blue and its body light grey.
        if (panelSeen || GetPixel(ErrorPanelRight - 10, ErrorPanelTop + 12) != Blue ||
            GetPixel(ErrorPanelRight - 10, ErrorPanelBottom - 10) != LightGray)
            return;
        panelSeen = true;
        std::fflush(stdout);
        out = ::testing::internal::GetCapturedStdout(); // the report came out before the panel
        SavePicture(std::string("error_panel_") + c.Name);
        EXPECT_EQ(GetPixel(ErrorPanelLeft, ErrorPanelTop + 60), Blue); // double frame
        EXPECT_EQ(GetPixel(ErrorPanelLeft + 1, ErrorPanelTop + 60), Blue);
        EXPECT_EQ(GetPixel(ErrorPanelLeft + 2, ErrorPanelTop + 60), LightGray);
        EXPECT_EQ(GetPixel(ErrorPanelRight, ErrorPanelBottom), Blue);
        EXPECT_EQ(GetPixel(ErrorPanelLeft + 200, ErrorPanelStripBottom + 1), LightGray);
        ExpectTextAt(ErrorPanelLeft + 3, ErrorPanelTop + 3, "DISK ERROR", Yellow, SansSerifFont);
        ExpectTextAt(ErrorPanelLeft + 20, ErrorPanelTop + 36, out.substr(0, out.find('\r')), Black,
                     SansSerifFont);
        ExpectTextAt(ErrorPanelLeft + 20, ErrorPanelTop + 62, c.Plain, Red, SansSerifFont);
        ExpectTextAt(ErrorPanelLeft + 20, ErrorPanelPromptTop, "Press any key to continue...", Blue,
                     SansSerifFont);
        headless::PushKey('k');
        headless::TypeWhenAsked(" ");
    });
    ::testing::internal::CaptureStdout();
    RunTest(c.Test, c.Device);
    headless::SetPollHook(nullptr);
    if (!panelSeen)
        out = ::testing::internal::GetCapturedStdout();

    ASSERT_TRUE(panelSeen) << out;
    char code[8];
    std::snprintf(code, sizeof code, "%03u", unsigned(c.Code));
    const std::regex report(std::string("Runtime error ") + code +
                            " at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n");
    EXPECT_TRUE(std::regex_match(out, report)) << out;
    EXPECT_EQ(GetPixel(300, 110), Blue) << "the results door opened";
    EXPECT_EQ(headless::PendingKeys(), 0u) << "the panel read its key, the door its Space";
    EXPECT_EQ(HeapUsed(), heapBefore);
    EXPECT_EQ(App.IoBuffer, startBlock);
    EXPECT_EQ(OpenDescriptors(), descriptorsBefore) << "the test's file is closed";
    ExpectSlotsWritten(c.SlotsWritten);
}

void NoDrive(const fs::path &) { SetDrive('a', ""); }

INSTANTIATE_TEST_SUITE_P(
    Faults, FailingTest,
    ::testing::Values(
        FaultCase{"FloppyNotReady",
                  "full",
                  "FDD",
                  NoDrive,
                  152,
                  "Drive A: is not ready",
                  {false, false, false, false, false}},
        FaultCase{"FloppyWriteProtected",
                  "ran",
                  "FDD",
                  [](const fs::path &) { PlanFileFault(FileOperation::Open, 1, EROFS); },
                  150,
                  "Disk is write-protected",
                  {false, false, false, false, false}},
        // A read fails after the write phase: its figure stands, the read figures do not.
        FaultCase{"FloppyReadFails",
                  "full",
                  "FDD",
                  [](const fs::path &) { PlanFileFault(FileOperation::Read, 5, EIO); },
                  154,
                  "Data error on the disk",
                  {false, false, false, true, false}},
        FaultCase{"HddAccessDenied",
                  "seq",
                  "HDD",
                  [](const fs::path &) { PlanFileFault(FileOperation::Open, 1, EACCES); },
                  5,
                  "Access denied",
                  {false, false, false, false, false}},
        // A write that moves fewer bytes than asked: the device is full; the random test of
        // the full run is not run.
        FaultCase{"HddShortWrite",
                  "full",
                  "HDD",
                  [](const fs::path &) { PlanShortWrite(2, 1000); },
                  101,
                  "Disk full",
                  {false, false, false, false, false}},
        FaultCase{"HddNoSpace",
                  "ran",
                  "HDD",
                  [](const fs::path &) { PlanFileFault(FileOperation::Write, 3, ENOSPC); },
                  101,
                  "Disk full",
                  {false, false, false, false, false}},
        FaultCase{"HddLetterNotADrive",
                  "seq",
                  "HDD",
                  [](const fs::path &) { App.HddLetter = '1'; },
                  15,
                  "Invalid drive",
                  {false, false, false, false, false}},
        FaultCase{"CdNotReady",
                  "full",
                  "CD",
                  [](const fs::path &root) {
                      MakeSparseFile(root / "d" / "disc.img", 3 << 20);
                      PlanFileFault(FileOperation::Open, 1, ENOMEDIUM);
                  },
                  152,
                  "Drive D: is not ready",
                  {false, false, false, false, false}}),
    [](const ::testing::TestParamInfo<FaultCase> &info) { return info.param.Name; });

// A key typed before the panel appeared (the one that ended the intro) neither closes it nor is
// lost: the panel waits for a key typed after it and takes only that one, an extended key whole.
TEST_F(DoorTest, ErrorPanelWaitsForAKeyTypedAfterIt) {
    const std::string earlier("q\0H", 3);
    headless::PushKeys(earlier);
    uint64_t pollsWithPanel = 0;
    headless::SetPollHook([&] {
        if (GetPixel(ErrorPanelRight - 10, ErrorPanelTop + 12) != Blue)
            return;
        if (++pollsWithPanel == 50)
            headless::PushKeys(std::string("\0K", 2));
    });
    ::testing::internal::CaptureStdout();
    ShowErrorPanel(RunTimeError{152, 0, 0}, 'c');
    ::testing::internal::GetCapturedStdout();
    headless::SetPollHook(nullptr);
    EXPECT_GE(pollsWithPanel, 50u) << "closed before the new key";
    ASSERT_EQ(headless::PendingKeys(), earlier.size());
    for (const char key : earlier)
        EXPECT_EQ(ReadKey(), key);
}

struct ShownCase {
    const char *Name;
    const char *Test, *Device;
    std::function<void()> Arrange;
    int16_t X, Y; // where a line of the panel or message begins, in a colour no door has
    uint8_t Colour;
};

class WindowShows : public DoorTest, public ::testing::WithParamInterface<ShownCase> {
protected:
    void SetUp() override {
        DoorTest::SetUp();
        machine::EnablePresenting(true);
    }
    void TearDown() override {
        machine::ResetPresenting();
        DoorTest::TearDown();
    }
};

// What the window shows (the frame the program offers it at its waits) holds the panel or the
// search's last line before the results door covers it, though a key was already pending.
TEST_P(WindowShows, WhatATestSaysBeforeTheResultsDoor) {
    const ShownCase &c = GetParam();
    App.DoorMode = c.Device;
    c.Arrange();
    headless::PushKey('q'); // left from the intro
    auto shownRegion = [](int16_t x, int16_t y, uint8_t colour) {
        std::lock_guard lock(machine::ShownFrameMutex());
        const uint8_t *pixels = machine::ShownFramePixels();
        for (int dx = 0; dx < 200; ++dx)
            for (int dy = 0; dy < 12; ++dy)
                if (pixels[(y + dy) * ScreenWidth + x + dx] == colour)
                    return true;
        return false;
    };
    bool seen = false, doorSeen = false;
    headless::SetPollHook([&] {
        const bool door = GetPixel(300, 110) == Blue;
        if (!door && !seen) {
            // Real time passes between the polls, as it does on the host.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (shownRegion(c.X, c.Y, c.Colour)) {
                seen = true;
                headless::PushKey('k');
            }
        }
        if (door && !doorSeen && headless::PendingKeys() == 0) {
            doorSeen = true;
            headless::TypeWhenAsked(" ");
        }
        if (headless::PollCount() == 5000) { // not shown: end the run all the same
            headless::PushKey('k');
            headless::TypeWhenAsked(" ");
        }
    });
    ::testing::internal::CaptureStdout();
    RunTest(c.Test, c.Device);
    ::testing::internal::GetCapturedStdout();
    headless::SetPollHook(nullptr);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(doorSeen);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, WindowShows,
    ::testing::Values(
        // The panel's plain line, in red at (ErrorPanelLeft + 20, ErrorPanelTop + 62).
        ShownCase{"ErrorPanel", "seq", "FDD", [] { SetDrive('a', ""); }, ErrorPanelLeft + 20,
                  ErrorPanelTop + 62, Red},
        // The search's last line at (DoorRect.X + 210, DoorRect.Y + 70), in red.
        ShownCase{"CdSearchFindsNothing", "seq", "CD", [] { SetDrive('d', ""); }, 40 + 210,
                  140 + 70, Red}),
    [](const ::testing::TestParamInfo<ShownCase> &info) { return info.param.Name; });

// Under the plain line the panel shows where the failing file is on this computer, in the 8 x 8
// font, cut at its start to "..." when it does not fit; nothing when the drive has no directory.
struct PathCase {
    const char *Name;
    const char *Test;
    const char *Device;
    // Arranges the failure and gives the host path the panel names ("" for none).
    std::function<std::string(const fs::path &root)> Arrange;
};

class ErrorPanelPath : public DoorTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(ErrorPanelPath, NamesTheFailingFilesHostPath) {
    const PathCase &c = GetParam();
    App.DoorMode = c.Device;
    App.HddBlocks = 3;
    const std::string path = c.Arrange(root);
    // 48 characters of 8 pixels fit between the text's margin and the frame.
    const std::string shown = path.size() <= 48 ? path : "..." + path.substr(path.size() - 45);
    bool panelSeen = false;
    headless::SetPollHook([&] {
        if (panelSeen || GetPixel(ErrorPanelRight - 10, ErrorPanelTop + 12) != Blue ||
            GetPixel(ErrorPanelRight - 10, ErrorPanelBottom - 10) != LightGray)
            return;
        panelSeen = true;
        SavePicture(std::string("error_panel_path_") + c.Name);
        if (!shown.empty()) {
            ExpectTextAt(ErrorPanelLeft + 20, ErrorPanelPathTop, shown, Black, DefaultFont);
        } else {
            int ink = 0;
            for (int y = ErrorPanelPathTop; y < ErrorPanelPathTop + 8; ++y)
                for (int x = ErrorPanelLeft + 2; x < ErrorPanelRight - 1; ++x)
                    ink += GetPixel(int16_t(x), int16_t(y)) != LightGray;
            EXPECT_EQ(ink, 0) << "a path line for a drive without a directory";
        }
        headless::PushKey('k');
        headless::TypeWhenAsked(" ");
    });
    ::testing::internal::CaptureStdout();
    RunTest(c.Test, c.Device);
    headless::SetPollHook(nullptr);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(panelSeen);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ErrorPanelPath,
    ::testing::Values(
        PathCase{"HddNoSpace", "seq", "HDD",
                 [](const fs::path &root) {
                     PlanFileFault(FileOperation::Write, 2, ENOSPC);
                     return (root / "c" / "testfile.tmp").string();
                 }},
        // The short count of a full device is raised by the test, not the write itself.
        PathCase{"HddShortWrite", "seq", "HDD",
                 [](const fs::path &root) {
                     PlanShortWrite(2, 1000);
                     return (root / "c" / "testfile.tmp").string();
                 }},
        PathCase{"FloppyReadFails", "full", "FDD",
                 [](const fs::path &root) {
                     PlanFileFault(FileOperation::Read, 5, EIO);
                     return (root / "a" / "testfile.tmp").string();
                 }},
        PathCase{"CdNotReady", "seq", "CD",
                 [](const fs::path &root) {
                     MakeSparseFile(root / "d" / "Disc.IMG", 3 << 20);
                     PlanFileFault(FileOperation::Open, 1, ENOMEDIUM);
                     return (root / "d" / "Disc.IMG").string();
                 }},
        PathCase{"LongDirectoryKeepsTheEnd", "seq", "HDD",
                 [](const fs::path &root) {
                     const fs::path deep = root / "a-directory-with-a-long-name" / "and-another";
                     fs::create_directories(deep);
                     SetDrive('c', deep.string());
                     PlanFileFault(FileOperation::Open, 1, EACCES);
                     return (deep / "testfile.tmp").string();
                 }},
        PathCase{"FloppyWithoutADirectory", "seq", "FDD",
                 [](const fs::path &) {
                     SetDrive('a', "");
                     return std::string();
                 }}),
    [](const ::testing::TestParamInfo<PathCase> &info) { return info.param.Name; });

TEST_F(DoorTest, ReadOnlyTestFileIsAccessDenied) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes read-only files; the planned EACCES case covers the panel";
    const fs::path file = root / "c" / "testfile.tmp";
    std::ofstream(file).close();
    fs::permissions(file, fs::perms::owner_read);
    headless::PushKey('k');
    headless::TypeWhenAsked(" ");
    ::testing::internal::CaptureStdout();
    RunTest("seq", "HDD");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("Runtime error 005 at ", 0), 0u) << out;
    EXPECT_EQ(GetPixel(300, 110), Blue);
}

} // namespace
