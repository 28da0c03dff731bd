// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The error panel that a failing test shows before the results door, and the program going on.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>

#include "bench/dispatch.h"
#include "bench/error_panel.h"
#include "door_test_support.h"
#include "platform/machine/present.h"
#include "platform/machine/services.h"
#include "platform/runtime/core/heap.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/errors/run_error.h"

namespace {

using namespace door_test;

int OpenDescriptors() {
    return int(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}));
}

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
