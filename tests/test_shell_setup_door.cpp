// The setup door: the size loop driven key by key, what is stored, and the letter prompts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "shell/app_state.h"
#include "shell/main_screen.h"
#include "shell/setup_door.h"

namespace {

uint8_t Pixel(int x, int y) { return FramebufferPixels()[y * ScreenWidth + x]; }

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

    void ExpectSizesShown(const std::vector<int32_t> &sizes) {
        ASSERT_GE(shown.size(), sizes.size());
        for (std::size_t i = 0; i < sizes.size(); ++i)
            EXPECT_TRUE(shown[i].Text == ExpectedText(sizes[i]))
                << "before key " << i + 1 << " the door should show " << sizes[i];
    }

    std::vector<Shown> shown;
    std::size_t typed = 0;
};

TEST_F(SetupDoorRun, SpaceAtOnceStoresTheStartSize) {
    Run(" ef!");
    ExpectSizesShown({6815744});
    EXPECT_EQ(shown[0].BarEnd, X + 43 + 7);
    EXPECT_EQ(App.HddBlocks, 104);
    EXPECT_EQ(App.HddLetter, 'e');
    EXPECT_EQ(App.CdLetter, 'f');
    EXPECT_EQ(typed, 4u);
}

TEST_F(SetupDoorRun, HalvingStopsAtTheFloor) {
    Run("----- cd ");
    ExpectSizesShown({6815744, 3407872, 1703936, 851968, 786432, 786432});
    const int ends[] = {7, 3, 2, 1, 1, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(shown[i].BarEnd, X + 43 + ends[i]) << "bar before key " << i + 1;
    EXPECT_EQ(App.HddBlocks, 24) << "Space lifts 786432 to the floor first";
}

TEST_F(SetupDoorRun, SpaceAtTheUnflooredSizeStoresTheFloor) {
    Run("--- cd ");
    EXPECT_EQ(App.HddBlocks, 24);
}

TEST_F(SetupDoorRun, DoublingFromBelowTheFloorStartsAtTheFloor) {
    Run("----+ cd ");
    ExpectSizesShown({6815744, 3407872, 1703936, 851968, 786432, 3145728});
    EXPECT_EQ(App.HddBlocks, 48);
}

TEST_F(SetupDoorRun, EightDoublingsReachTheLargestBlockCount) {
    Run("++++++++ cd ");
    ExpectSizesShown({6815744, 13631488, 27262976, 54525952, 109051904, 218103808, 436207616,
                      872415232, 1744830464});
    EXPECT_EQ(shown[8].BarEnd, X + 257) << "the bar runs past its frame";
    EXPECT_TRUE(shown[8].AtTheEdge) << "and is clipped at the screen's edge";
    EXPECT_FALSE(shown[6].AtTheEdge) << "436 pixels end inside the screen";
    EXPECT_EQ(App.HddBlocks, 26624);
}

TEST_F(SetupDoorRun, NoDoublingPastTwoGigabytes) {
    Run("+++++++++x cd ");
    ExpectSizesShown({6815744, 13631488, 27262976, 54525952, 109051904, 218103808, 436207616,
                      872415232, 1744830464, 1744830464, 1744830464});
    EXPECT_EQ(App.HddBlocks, 26624);
}

TEST_F(SetupDoorRun, OtherKeysOnlyRedraw) {
    Run(std::string("x\0H cd ", 7));
    ExpectSizesShown({6815744, 6815744, 6815744, 6815744});
    EXPECT_EQ(App.HddBlocks, 104);
}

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
    EXPECT_EQ(Pixel(300, 400), Magenta) << "body";
    EXPECT_EQ(Pixel(500, 160), Blue) << "title strip to Y + 25";
    EXPECT_EQ(Pixel(500, 166), Magenta);
    EXPECT_EQ(Pixel(40, 300), Blue) << "outline";
    EXPECT_EQ(Pixel(150, 190), LightGray) << "sunken frame, outer";
    EXPECT_EQ(Pixel(150, 191), DarkGray);
    EXPECT_EQ(Pixel(150, 192), White);
    EXPECT_EQ(Pixel(150, 216), LightGray);
}

} // namespace
