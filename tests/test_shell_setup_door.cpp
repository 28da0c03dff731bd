// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The setup door: the size loop driven key by key, what is stored, and the letter prompts.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "appstate/app_state.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/script.h"
#include "platform/runtime/core/str.h"
#include "shell/main_screen.h"
#include "shell/setup_door.h"
#include "shell_test_support.h"

namespace {

using shell_test::ExpectColours;
using shell_test::Pixel;

// The default DoorRect's corner; the size text sits at (X + 43, Y + 85) in the 8 x 8 font.
constexpr int X = 40, Y = 140;

std::vector<uint8_t> SizeTextArea() {
    std::vector<uint8_t> area;
    for (int y = Y + 85; y <= Y + 92; ++y)
        for (int x = X + 43; x <= X + 210; ++x)
            area.push_back(Pixel(x, y));
    return area;
}

// The rightmost column of the size bar, or X + 42 when none of it is drawn.
int BarEnd() {
    for (int x = X + 257; x >= X + 43; --x)
        for (int y = Y + 53; y <= Y + 73; ++y)
            if (Pixel(x, y) != Magenta)
                return x;
    return X + 42;
}

// Whether the bar reaches the screen's right edge, far past the door.
bool BarAtTheScreenEdge() {
    for (int y = Y + 53; y <= Y + 73; ++y)
        if (Pixel(639, y) == Blue)
            return true;
    return false;
}

struct Shown {
    std::vector<uint8_t> Text;
    int BarEnd;
    bool AtTheEdge;
};

class SetupDoorRun : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Reset();
        headless::SetIdlePollLimit(1000);
        ClearAppState();
        InitAppState();
        DrawMainScreen();
    }
    void TearDown() override { headless::SetPollHook(nullptr); }

    // Types keys one at a time, each when the door waits for it, noting what the door shows.
    void Run(const std::string &keys) {
        std::size_t next = 0;
        headless::SetPollHook([&] {
            if (headless::PendingKeys() != 0 || next >= keys.size())
                return;
            shown.push_back({SizeTextArea(), BarEnd(), BarAtTheScreenEdge()});
            headless::PushKey(keys[next++]);
        });
        SetupDoor();
        headless::SetPollHook(nullptr);
        typed = next;
    }

    // The size text as the door would show it for that many bytes.
    static std::vector<uint8_t> ExpectedText(int32_t bytes) {
        SetFillStyle(SolidFill, Magenta);
        Bar(X + 43, Y + 85, X + 210, Y + 130);
        SetColor(Yellow);
        SetTextStyle(DefaultFont, HorizDir, 1);
        OutTextXY(X + 43, Y + 85, Str(bytes) + " bytes");
        return SizeTextArea();
    }

    std::vector<Shown> shown;
    std::size_t typed = 0;
};

// One pass of the size loop: the size shown while the door waits for a key, and the bar's length.
struct Step {
    int32_t Bytes;
    int16_t BarPixels;
};

struct SizeCase {
    const char *Name;
    std::string Keys; // every key the door reads, the letter prompts and the last key included
    std::vector<Step> Steps;
    uint16_t Blocks;
    char HddLetter, CdLetter;
};

// What the door shows from the start through eight '+': the start size doubled up to the largest.
const std::vector<Step> EightDoublings = {
    {6815744, 7},     {13631488, 14},   {27262976, 27},   {54525952, 55},     {109051904, 109},
    {218103808, 218}, {436207616, 436}, {872415232, 872}, {1744830464, 1745},
};

std::vector<Step> Then(std::vector<Step> steps, std::initializer_list<Step> more) {
    steps.insert(steps.end(), more);
    return steps;
}

// A failing case is named by its row, not dumped as bytes.
void PrintTo(const SizeCase &c, std::ostream *out) { *out << c.Name; }

class SetupDoorSizes : public SetupDoorRun, public ::testing::WithParamInterface<SizeCase> {};

// Before each key the door shows the size and its bar (one pixel per 1000000 bytes, from X + 43;
// what passes the frame at X + 257 runs on to the screen's edge); Space stores the size in blocks.
TEST_P(SetupDoorSizes, ShowsEachSizeAndItsBarThenStoresTheBlocks) {
    const SizeCase &c = GetParam();
    Run(c.Keys);
    ASSERT_GE(shown.size(), c.Steps.size());
    for (std::size_t i = 0; i < c.Steps.size(); ++i) {
        const Step &step = c.Steps[i];
        SCOPED_TRACE(testing::Message()
                     << "before key " << i + 1 << ", " << step.Bytes << " bytes");
        EXPECT_TRUE(shown[i].Text == ExpectedText(step.Bytes)) << "the size text";
        EXPECT_EQ(shown[i].BarEnd, X + 43 + std::min<int>(step.BarPixels, 214));
        EXPECT_EQ(shown[i].AtTheEdge, X + 43 + step.BarPixels >= ScreenWidth - 1);
    }
    EXPECT_EQ(App.HddBlocks, c.Blocks);
    EXPECT_EQ(App.HddLetter, c.HddLetter);
    EXPECT_EQ(App.CdLetter, c.CdLetter);
    EXPECT_EQ(typed, c.Keys.size()) << "the door reads every key and returns after the last";
}

// The start size 6815744 is 6.5 MiB, the floor 1572864 (1.5 MiB), and doubling stops below 2 GiB.
INSTANTIATE_TEST_SUITE_P(
    Keys, SetupDoorSizes,
    ::testing::Values(
        SizeCase{"SpaceAtOnceStoresTheStartSize", " ef!", {{6815744, 7}}, 104, 'e', 'f'},
        // Every key first lifts a size below the floor up to it, so 786432 is the least ever
        // shown; Space lifts it again before storing.
        SizeCase{"HalvingStopsAtTheFloor",
                 "----- cd ",
                 {{6815744, 7}, {3407872, 3}, {1703936, 2}, {851968, 1}, {786432, 1}, {786432, 1}},
                 24,
                 'c',
                 'd'},
        SizeCase{"SpaceAtTheUnflooredSizeStoresTheFloor",
                 "--- cd ",
                 {{6815744, 7}, {3407872, 3}, {1703936, 2}, {851968, 1}},
                 24,
                 'c',
                 'd'},
        SizeCase{"DoublingFromBelowTheFloorStartsAtTheFloor",
                 "----+ cd ",
                 {{6815744, 7}, {3407872, 3}, {1703936, 2}, {851968, 1}, {786432, 1}, {3145728, 3}},
                 48,
                 'c',
                 'd'},
        // From 218 pixels the bar runs past its frame; from 872 it is clipped at the screen's edge.
        SizeCase{"EightDoublingsReachTheLargestBlockCount", "++++++++ cd ", EightDoublings, 26624,
                 'c', 'd'},
        SizeCase{"NoDoublingPastTwoGigabytes", "+++++++++x cd ",
                 Then(EightDoublings, {{1744830464, 1745}, {1744830464, 1745}}), 26624, 'c', 'd'},
        // An extended key is two characters, 0 and its scan code; each only redraws.
        SizeCase{"OtherKeysOnlyRedraw",
                 std::string("x\0H cd ", 7),
                 {{6815744, 7}, {6815744, 7}, {6815744, 7}, {6815744, 7}},
                 104,
                 'c',
                 'd'}),
    [](const auto &info) { return std::string(info.param.Name); });

struct EscapeCase {
    const char *Name;
    std::string Keys;
    uint16_t Blocks;
    std::size_t Typed;
};

class SetupDoorEscape : public SetupDoorRun, public ::testing::WithParamInterface<EscapeCase> {};

// Esc leaves at once: nothing stored in the size loop, the letters kept at either prompt.
TEST_P(SetupDoorEscape, LeavesTheLettersAsTheyWere) {
    const EscapeCase &c = GetParam();
    Run(c.Keys);
    EXPECT_EQ(App.HddBlocks, c.Blocks);
    EXPECT_EQ(App.HddLetter, 'c');
    EXPECT_EQ(App.CdLetter, 'd');
    EXPECT_EQ(typed, c.Typed) << "keys read before the door returned";
}

INSTANTIATE_TEST_SUITE_P(Prompts, SetupDoorEscape,
                         ::testing::Values(EscapeCase{"AtOnce", "\x1bzz", 100, 1},
                                           EscapeCase{"AfterDoubling", "+\x1bzz", 100, 2},
                                           EscapeCase{"AtTheHardDiskLetter", "-- \x1bzz", 26, 4},
                                           EscapeCase{"AtTheCdLetter", " e\x1bzz", 104, 3}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(SetupDoorRun, AnExtendedKeyAnswersBothPrompts) {
    Run(std::string(" \x00H!", 4));
    EXPECT_EQ(App.HddLetter, '\0');
    EXPECT_EQ(App.CdLetter, 'H');
    EXPECT_EQ(typed, 4u);
}

TEST_F(SetupDoorRun, DrawsTheDoorOverDoorRect) {
    Run("\x1b");
    ExpectColours({
        {300, 400, Magenta, "body"},
        {500, 160, Blue, "title strip, down to Y + 25"},
        {500, 166, Magenta, "body under the title strip"},
        {40, 300, Blue, "outline"},
        {150, 190, LightGray, "sunken frame, outer"},
        {150, 191, DarkGray, "sunken frame, middle"},
        {150, 192, White, "sunken frame, inner"},
        {150, 216, LightGray, "sunken frame, outer bottom"},
    });
}

} // namespace
