// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The test dispatch: the named tests run, the slots they write, the results door opened after
// them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "bench/dispatch.h"
#include "door_test_support.h"

namespace {

using namespace door_test;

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

} // namespace
