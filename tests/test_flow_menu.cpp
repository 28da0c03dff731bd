// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A test started from a drive door's menu, on a temporary hard disk, through to the results.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "appstate/app_state.h"
#include "drive_test_support.h"
#include "mouse/mouse.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/script.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/files/files.h"
#include "shell/doors.h"
#include "shell/main_screen.h"
#include "shell/pointer.h"
#include "shell_test_support.h"

namespace {

using namespace shell_test;

namespace fs = std::filesystem;

class MenuFlow : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Reset();
        headless::UseRealClock(); // the test's figures come from real time
        headless::SetIdlePollLimit(1000000);
        drive = drives.Make("menu");
        SetDrive('c', drive.string());
        StartShell();
        RefreshStatusLine();
    }
    void TearDown() override { headless::SetPollHook(nullptr); }
    TemporaryDrives drives;
    fs::path drive;
};

TEST_F(MenuFlow, ClickingSequentialReadRunsTheHardDiskTestAndShowsTheResults) {
    // Open the hard-disk door with a click, as the main loop does.
    headless::SetPointer(170, 50, 1);
    PointerStep();
    headless::SetPointer(170, 50, 0);
    RefreshDoor();
    RefreshStatusLine();
    ASSERT_EQ(App.DoorMode.Text(), "HDD");

    // A click on item 1 starts the test; the results door reads the Space typed once it is up.
    headless::TypeWhenAsked(" ");
    headless::SetPointer(100, 190, 0);
    PointerStep(); // the pointer comes onto the item: it is underlined
    headless::SetPointer(100, 190, 1);
    PointerStep();
    headless::SetPointer(100, 190, 0);
    RefreshDoor();
    RefreshStatusLine();

    EXPECT_EQ(headless::KeysNotYetTyped(), 0u);
    ASSERT_TRUE(fs::exists(drive / "testfile.tmp"));
    EXPECT_EQ(fs::file_size(drive / "testfile.tmp"), 100u * 65535u);
    EXPECT_GT(App.SeqResults[1], 0) << "64K reads";
    EXPECT_GT(App.SeqResults[2], 0) << "32K reads";
    EXPECT_GT(App.SeqResults[3], 0) << "write";
    EXPECT_EQ(App.RandResult, 0) << "not tested";
    EXPECT_EQ(App.StatusIndex, 7);
    EXPECT_EQ(App.ShownStatusIndex, 7);
}

} // namespace
