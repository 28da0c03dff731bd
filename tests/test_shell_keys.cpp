// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The main screen's keys: each key does what the same click (or the same move of the pointer)
// does, shown by two runs computed here from the same start, one driven by the pointer and one
// by the key, that end with the same pixels, the same status line and the same door.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "appstate/app_state.h"
#include "drive_test_support.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/script.h"
#include "platform/machine/services.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/errors/run_error.h"
#include "shell/doors.h"
#include "shell/main_screen.h"
#include "shell/pointer.h"
#include "shell_test_support.h"

namespace {

using namespace shell_test;
using namespace std::literals;

namespace fs = std::filesystem;

// Extended keys: character 0 and the scan code.
constexpr std::string_view Up = "\0\x48"sv, Down = "\0\x50"sv, Left = "\0\x4B"sv, F1 = "\0\x3B"sv;

// A record's line without its time: two runs a second apart write the same line otherwise.
std::string WithoutTimes(const std::string &out) {
    return std::regex_replace(out, std::regex(R"(time=[^ |\n]*)"), "time=");
}

std::size_t Count(const std::string &text, const std::string &what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

bool ExitDoorShown() { return Pixel(400, 190) == Blue && Pixel(400, 250) == LightGray; }

// How a run ended.
struct Outcome {
    std::vector<uint8_t> Pixels;
    uint16_t StatusIndex = 0, ShownStatusIndex = 0;
    std::string DoorMode;
    bool Halted = false;
    std::string Out; // the run records written
};

enum class From { MainScreen, HddDoor };
enum class Gesture { None, Move, Click };

struct KeyCase {
    const char *Name;
    From Screen;
    std::string_view Keys; // typed on the screen
    Gesture Pointer;       // what the pointer does in the other run
    int16_t X, Y;
    std::string_view Answer; // what a screen that opens reads, typed when it asks
    char ExitAnswer;         // typed once the exit door is seen; 0: none opens
    const char *Mode;        // DoorMode at the end
    uint16_t Status;         // StatusIndex at the end
    std::vector<PointColour> Points;
};

// Points of the default door at (40, 140), 545 x 330, and of the screens over it.
const PointColour DoorBody{300, 300, LightGray, "the drive door's body"};
const PointColour DoorTitle{300, 152, Blue, "the drive door's title strip"};
const PointColour MenuRectangle{221, 320, Magenta, "the left side of the menu rectangle"};
const PointColour NoDoor{300, 300, DarkGray, "the main screen's field"};
PointColour Underline(int item) {
    static const char *const what[] = {"", "item 1's underline", "item 2's underline",
                                       "item 3's underline"};
    return {100, 38 + 140 + 28 * item, Magenta, what[item]};
}
const PointColour NoUnderline{100, 206, LightGray, "no underline under item 1"};
const PointColour ResultsTitle{300, 110, Blue, "the results door's title strip"};
const PointColour ResultsBody{300, 390, LightGray, "the results door's body"};
const PointColour SetupBody{340, 340, Magenta, "the setup door's body"};
const PointColour AboutEllipse{320, 240, Yellow, "the about screen's ellipse"};
const PointColour ExitTitle{400, 190, Blue, "the exit door's title strip"};
const PointColour ExitBody{400, 260, LightGray, "the exit door's body"};
const PointColour StatusBar{600, 92, LightGray, "the status line's bar"};

// Points of the top bar that lie in each hotspot.
constexpr int16_t Bar = 30;
constexpr int16_t FloppyX = 85, HardDiskX = 167, CdRomX = 250, BannerX = 400, SetupX = 610,
                  ExitX = 25;

std::vector<KeyCase> Cases() {
    const std::vector<PointColour> door = {DoorBody, DoorTitle, MenuRectangle, StatusBar};
    const std::vector<PointColour> exitDoor = {ExitTitle, ExitBody};
    std::vector<KeyCase> cases = {
        // The main screen.
        {"F", From::MainScreen, "F", Gesture::Click, FloppyX, Bar, "", 0, "FDD", 2, door},
        {"f", From::MainScreen, "f", Gesture::Click, FloppyX, Bar, "", 0, "FDD", 2, door},
        {"One", From::MainScreen, "1", Gesture::Click, FloppyX, Bar, "", 0, "FDD", 2, door},
        {"H", From::MainScreen, "H", Gesture::Click, HardDiskX, Bar, "", 0, "HDD", 3, door},
        {"h", From::MainScreen, "h", Gesture::Click, HardDiskX, Bar, "", 0, "HDD", 3, door},
        {"Two", From::MainScreen, "2", Gesture::Click, HardDiskX, Bar, "", 0, "HDD", 3, door},
        {"C", From::MainScreen, "C", Gesture::Click, CdRomX, Bar, "", 0, "CD", 4, door},
        {"c", From::MainScreen, "c", Gesture::Click, CdRomX, Bar, "", 0, "CD", 4, door},
        {"Three", From::MainScreen, "3", Gesture::Click, CdRomX, Bar, "", 0, "CD", 4, door},
        // Space takes the size, Esc at the hard-disk letter leaves.
        {"S",
         From::MainScreen,
         "S",
         Gesture::Click,
         SetupX,
         Bar,
         " \x1b",
         0,
         "main",
         10,
         {SetupBody}},
        {"s",
         From::MainScreen,
         "s",
         Gesture::Click,
         SetupX,
         Bar,
         " \x1b",
         0,
         "main",
         10,
         {SetupBody}},
        {"A",
         From::MainScreen,
         "A",
         Gesture::Click,
         BannerX,
         Bar,
         "k",
         0,
         "about",
         5,
         {AboutEllipse}},
        {"a",
         From::MainScreen,
         "a",
         Gesture::Click,
         BannerX,
         Bar,
         "k",
         0,
         "about",
         5,
         {AboutEllipse}},
        {"F1",
         From::MainScreen,
         F1,
         Gesture::Click,
         BannerX,
         Bar,
         "k",
         0,
         "about",
         5,
         {AboutEllipse}},
        {"Q_No", From::MainScreen, "Q", Gesture::Click, ExitX, Bar, "", 'n', "main", 6, exitDoor},
        {"q_Yes", From::MainScreen, "q", Gesture::Click, ExitX, Bar, "", 'y', "main", 6, exitDoor},
        {"Esc_No", From::MainScreen, "\x1b", Gesture::Click, ExitX, Bar, "", 'n', "main", 6,
         exitDoor},
        {"Esc_Yes", From::MainScreen, "\x1b", Gesture::Click, ExitX, Bar, "", 'y', "main", 6,
         exitDoor},
        // Keys that stand for nothing on the main screen; the menu's keys with no door open.
        {"x", From::MainScreen, "x", Gesture::None, 0, 0, "", 0, "main", 1, {NoDoor, StatusBar}},
        {"LeftArrow", From::MainScreen, Left, Gesture::None, 0, 0, "", 0, "main", 1, {NoDoor}},
        {"DownOnTheMainScreen",
         From::MainScreen,
         Down,
         Gesture::None,
         0,
         0,
         "",
         0,
         "main",
         1,
         {NoDoor}},
        {"EnterOnTheMainScreen",
         From::MainScreen,
         "\r",
         Gesture::None,
         0,
         0,
         "",
         0,
         "main",
         1,
         {NoDoor}},

        // The hard-disk door, no item underlined: the keys move the underline as the pointer
        // moving onto the item does, from the top for Down and from the bottom for Up.
        {"Down",
         From::HddDoor,
         Down,
         Gesture::Move,
         100,
         195,
         "",
         0,
         "HDD",
         7,
         {DoorTitle, Underline(1)}},
        {"DownDown",
         From::HddDoor,
         "\0\x50\0\x50"sv,
         Gesture::Move,
         100,
         220,
         "",
         0,
         "HDD",
         8,
         {DoorTitle, Underline(2)}},
        {"Up",
         From::HddDoor,
         Up,
         Gesture::Move,
         100,
         245,
         "",
         0,
         "HDD",
         9,
         {DoorTitle, Underline(3)}},
        {"DownUpUp",
         From::HddDoor,
         "\0\x50\0\x48\0\x48"sv,
         Gesture::Move,
         100,
         220,
         "",
         0,
         "HDD",
         8,
         {DoorTitle, Underline(2)}},
        {"UpUpUpUp",
         From::HddDoor,
         "\0\x48\0\x48\0\x48\0\x48"sv,
         Gesture::Move,
         100,
         245,
         "",
         0,
         "HDD",
         9,
         {DoorTitle, Underline(3)}},
        // Enter starts the underlined test as the click on it does; the results door stays until
        // its Space.
        {"DownEnter",
         From::HddDoor,
         "\0\x50\r"sv,
         Gesture::Click,
         100,
         195,
         " ",
         0,
         "HDD",
         7,
         {ResultsTitle, ResultsBody}},
        {"DownDownEnter",
         From::HddDoor,
         "\0\x50\0\x50\r"sv,
         Gesture::Click,
         100,
         220,
         " ",
         0,
         "HDD",
         8,
         {ResultsTitle, ResultsBody}},
        // Nothing underlined: Enter starts nothing.
        {"EnterInTheDoor",
         From::HddDoor,
         "\r",
         Gesture::None,
         0,
         0,
         "",
         0,
         "HDD",
         1,
         {DoorBody, NoUnderline}},
        {"xInTheDoor", From::HddDoor, "x", Gesture::None, 0, 0, "", 0, "HDD", 1, {DoorBody}},
        // The top bar's keys with the door open.
        {"FInTheDoor", From::HddDoor, "f", Gesture::Click, FloppyX, Bar, "", 0, "FDD", 2, door},
        {"SInTheDoor",
         From::HddDoor,
         "S",
         Gesture::Click,
         SetupX,
         Bar,
         " \x1b",
         0,
         "HDD",
         10,
         {SetupBody}},
        {"AInTheDoor",
         From::HddDoor,
         "a",
         Gesture::Click,
         BannerX,
         Bar,
         "k",
         0,
         "about",
         5,
         {AboutEllipse}},
        // Cancelled, the exit door gives the drive door back, drawn over the panel.
        {"QInTheDoor_No",
         From::HddDoor,
         "Q",
         Gesture::Click,
         ExitX,
         Bar,
         "",
         'n',
         "HDD",
         6,
         {DoorBody, DoorTitle}},
        {"QInTheDoor_Yes", From::HddDoor, "q", Gesture::Click, ExitX, Bar, "", 'y', "main", 6,
         exitDoor},
    };
    return cases;
}

class Keys : public MainScreenTest {
protected:
    void Arrange(From screen) {
        if (screen == From::HddDoor)
            OpenHddDoor();
    }

    Outcome Finish(bool halted) {
        headless::SetPollHook(nullptr);
        return {Screen(),
                App.StatusIndex,
                App.ShownStatusIndex,
                App.DoorMode.Text(),
                halted,
                ::testing::internal::GetCapturedStdout()};
    }

    // One run of the case, by its keys or by the pointer.
    Outcome Run(const KeyCase &c, bool byKeys) {
        Start();
        Arrange(c.Screen);
        headless::TypeWhenAsked(c.Answer);
        bool answered = false;
        headless::SetPollHook([&] {
            if (c.ExitAnswer != 0 && !answered && ExitDoorShown()) {
                answered = true;
                headless::PushKey(c.ExitAnswer);
            }
        });
        ::testing::internal::CaptureStdout();
        try {
            if (byKeys) {
                headless::PushKeys(c.Keys);
                while (headless::PendingKeys() > 0)
                    Pass();
            } else if (c.Pointer != Gesture::None) {
                headless::SetPointer(c.X, c.Y, 0);
                Pass(); // onto the place: the status line names it
                if (c.Pointer == Gesture::Click) {
                    headless::SetPointer(c.X, c.Y, LeftButton);
                    Pass();
                    headless::SetPointer(c.X, c.Y, 0);
                }
            }
            Pass();
        } catch (const HaltRequest &halt) {
            EXPECT_EQ(halt.Code, 0);
            return Finish(true);
        }
        EXPECT_EQ(c.ExitAnswer != 0, answered)
            << "the exit door " << (answered ? "" : "not ") << "shown";
        EXPECT_EQ(headless::KeysNotYetTyped(), 0u) << "the screen the key opens did not run";
        return Finish(false);
    }
};

TEST_F(Keys, EachKeyDoesWhatItsClickDoes) {
    for (const KeyCase &c : Cases()) {
        SCOPED_TRACE(c.Name);
        const Outcome byPointer = Run(c, false);
        const Outcome byKeys = Run(c, true);
        EXPECT_TRUE(byKeys.Pixels == byPointer.Pixels)
            << "pictures differ in " << FirstDifference(byKeys.Pixels, byPointer.Pixels);
        EXPECT_EQ(byKeys.StatusIndex, byPointer.StatusIndex);
        EXPECT_EQ(byKeys.ShownStatusIndex, byPointer.ShownStatusIndex);
        EXPECT_EQ(byKeys.DoorMode, byPointer.DoorMode);
        EXPECT_EQ(byKeys.Halted, byPointer.Halted);
        EXPECT_EQ(WithoutTimes(byKeys.Out), WithoutTimes(byPointer.Out));
        // The picture the key left, against the program's geometry.
        for (const PointColour &p : c.Points)
            EXPECT_EQ(Pixel(p.X, p.Y), p.Colour) << p.What << " at (" << p.X << ", " << p.Y << ")";
        EXPECT_EQ(byKeys.DoorMode, c.Mode);
        EXPECT_EQ(byKeys.StatusIndex, c.Status);
        EXPECT_EQ(byKeys.Halted, c.ExitAnswer == 'y');
        // Only the cases that end in the results door (its Space the answer) ran a test.
        EXPECT_EQ(Count(byKeys.Out, "korvena: HDD "), c.Answer == " "sv ? 1u : 0u) << byKeys.Out;
    }
}

// Esc closes the drive door, whatever its menu showed: the main screen is drawn again and the
// status line names the start's text, so the picture is the one after the start.
TEST_F(Keys, EscClosesTheDoorToThePictureOfTheStart) {
    for (std::string_view before : {""sv, "\0\x50"sv, "\0\x48\0\x48"sv}) {
        SCOPED_TRACE("keys before Esc: " + std::to_string(before.size()) + " bytes");
        Start();
        const std::vector<uint8_t> atStart = Screen();
        Arrange(From::HddDoor);
        headless::PushKeys(before);
        while (headless::PendingKeys() > 0)
            Pass();
        Pass();
        ASSERT_EQ(Pixel(DoorBody.X, DoorBody.Y), DoorBody.Colour) << "the door did not open";
        headless::PushKeys("\x1b");
        Pass();
        EXPECT_TRUE(Screen() == atStart) << FirstDifference(Screen(), atStart);
        ExpectColours({NoDoor, StatusBar});
        EXPECT_EQ(App.DoorMode.Text(), "main");
        EXPECT_EQ(App.StatusIndex, 1);
        EXPECT_EQ(App.ShownStatusIndex, 1);
        // Closed, the door's menu keys do nothing; H opens it again with nothing underlined.
        headless::PushKeys("\0\x50\r");
        Pass();
        Pass();
        EXPECT_TRUE(Screen() == atStart) << FirstDifference(Screen(), atStart);
        headless::PushKeys("h");
        Pass();
        Pass();
        ExpectColours({DoorBody, DoorTitle, NoUnderline});
    }
    EXPECT_FALSE(fs::exists(drive / "testfile.tmp"));
}

// The keys' choice holds while the pointer rests, even on another item; once the pointer moves
// it chooses again, and Enter starts what it underlines, or nothing when it is on no item.
TEST_F(Keys, TheKeysChoiceHoldsUntilThePointerMoves) {
    Start();
    Arrange(From::HddDoor);
    headless::SetPointer(100, 245, 0); // item 3
    Pass();
    Pass();
    EXPECT_EQ(App.StatusIndex, 9);
    headless::PushKeys(Down); // from the pointer's item 3 round to item 1
    for (int pass = 0; pass < 4; ++pass)
        Pass();
    EXPECT_EQ(App.StatusIndex, 7);
    EXPECT_EQ(App.ShownMenuItem, 1);
    ExpectColours({Underline(1), {100, 262, LightGray, "no underline under item 3"}});

    headless::SetPointer(101, 245, 0); // moved, still on item 3
    Pass();
    Pass();
    EXPECT_EQ(App.StatusIndex, 9);
    ExpectColours({Underline(3), {100, 206, LightGray, "no underline under item 1"}});

    // Chosen by the keys, then the pointer moves off the items: Enter starts nothing.
    headless::PushKeys(Down);
    Pass();
    EXPECT_EQ(App.StatusIndex, 7);
    headless::SetPointer(RestX, RestY, 0);
    Pass();
    ::testing::internal::CaptureStdout();
    headless::PushKeys("\r");
    Pass();
    Pass();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(App.StatusIndex, 7) << "the status line keeps the last item's text";

    // Enter starts the item the pointer underlines, as its click does.
    headless::SetPointer(100, 220, 0); // item 2
    Pass();
    headless::TypeWhenAsked(" ");
    ::testing::internal::CaptureStdout();
    headless::PushKeys("\r");
    Pass();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(Count(out, "korvena: HDD ran "), 1u) << out;
    EXPECT_EQ(headless::KeysNotYetTyped(), 0u) << "the results door did not wait for its Space";
}

} // namespace
