// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The whole program for its full 65 000 passes under a seeded stream of pointer moves, clicks,
// drags and keys, on temporary drives: it ends with the final line and exit code 0, with the heap
// where the main loop found it and every state field within its range all along.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "appstate/app_state.h"
#include "drive_test_support.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"
#include "platform/machine/script.h"
#include "platform/runtime/core/heap.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/files/files.h"
#include "shell/main_screen.h"
#include "shell/startup.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t Seed = 20260417;
constexpr uint32_t Passes = MainLoopPasses;
// No click is started in the last passes, so that nothing but the final line reads the Enter.
constexpr uint32_t QuietPasses = 12;
// Polls in a row without the clock moving: the program waits for a key (a pass reads the clock
// at most three polls apart).
constexpr uint32_t KeyWaitPolls = 6;
// The intro's last phase turns the word until a key: the stream types one once it has played.
constexpr uint64_t IntroPolls = 3000;
// The stream keeps the pointer this high, so that the pass's arrow shows more than its tip (which
// would lie on the screen's red border).
constexpr int16_t LowestY = 468;
// Setup scripts never double the size before halving it: HddBlocks stays at most Space's 104.
constexpr uint16_t LargestHddBlocks = 104;

constexpr std::string_view KnownModes[] = {"main", "maina", "FDD", "HDD", "CD", "about"};

bool KnownMode(std::string_view mode) {
    for (std::string_view known : KnownModes)
        if (mode == known)
            return true;
    return false;
}

uint8_t Pixel(int32_t x, int32_t y) { return FramebufferPixels()[y * ScreenWidth + x]; }

// The pixels of the pointer step's red arrow outline, relative to its tip, as the graphics device
// draws the three lines on a black screen.
std::vector<std::pair<int16_t, int16_t>> ArrowOutline() {
    constexpr int16_t x = 320, y = 240;
    ResetGraphics();
    SetColor(Red);
    Line(x, y, x + 4, y + 9);
    Line(x + 4, y + 10, x - 4, y + 9);
    Line(x, y, x - 4, y + 9);
    std::vector<std::pair<int16_t, int16_t>> outline;
    for (int16_t dy = 0; dy <= 10; ++dy)
        for (int16_t dx = -4; dx <= 5; ++dx)
            if (Pixel(x + dx, y + dy) == Red)
                outline.emplace_back(dx, dy);
    ResetGraphics();
    return outline;
}

// The whole outline red around (x, y), as far as it lies on the screen. No line of the main
// screen or of a door has that shape, so it is seen only while a pass waits for its frame.
bool ArrowAt(const std::vector<std::pair<int16_t, int16_t>> &outline, int16_t x, int16_t y) {
    int onScreen = 0;
    for (const auto &[dx, dy] : outline) {
        const int32_t px = x + dx, py = y + dy;
        if (px < 0 || px >= ScreenWidth || py < 0 || py >= ScreenHeight)
            continue;
        if (Pixel(px, py) != Red)
            return false;
        ++onScreen;
    }
    return onScreen >= 3;
}

// Counts the main loop's passes by their arrows: a pass draws its arrow where the pointer is,
// waits its frame and puts the block back. The arrow is followed where it was drawn, not where
// the pointer is now: the stream moves the pointer during that wait (a drag steps it at every
// poll), and a drag that bounces back onto the arrow still drawn is the same pass.
class PassCounter {
public:
    explicit PassCounter(const std::vector<std::pair<int16_t, int16_t>> &outline)
        : outline_(outline) {}
    // At a poll: true when the arrow of a new pass has appeared under the pointer.
    bool NewPass(int16_t pointerX, int16_t pointerY) {
        if (shown_ && !ArrowAt(outline_, x_, y_))
            shown_ = false;
        if (shown_ || !ArrowAt(outline_, pointerX, pointerY))
            return false;
        shown_ = true;
        x_ = pointerX;
        y_ = pointerY;
        return true;
    }

private:
    const std::vector<std::pair<int16_t, int16_t>> &outline_;
    bool shown_ = false;
    int16_t x_ = 0, y_ = 0;
};

// Where the stream's last click went: it decides how a key wait is answered.
enum class Clicked { Elsewhere, Setup };

struct Counts {
    uint32_t Moves = 0, Clicks = 0, Items = 0, Setups = 0, Drags = 0, Keys = 0, Answers = 0,
             FloppyToggles = 0;
};

class Soak : public ::testing::Test {
protected:
    void SetUp() override {
        outline = ArrowOutline();
        ASSERT_GT(outline.size(), 20u);
        headless::Reset();
        ClearAppState();
        headless::SetIdlePollLimit(20000);
        headless::SetClockStep(1);
        root = drives.Make("soak");
        for (const char letter : {'a', 'c', 'd'})
            drives.Map(letter);
        fs::create_directories(root / "c" / "tp" / "3dobjs");
        const fs::path models = KORVENA_BINARY_DIR "/drive_c/tp/3dobjs";
        ASSERT_TRUE(fs::is_directory(models)) << "the build puts the intro's models there";
        for (const auto &model : fs::directory_iterator(models))
            fs::copy_file(model.path(), root / "c" / "tp" / "3dobjs" / model.path().filename());
        // The CD-ROM tests read the first file of at least 2 MB in D:'s root.
        std::ofstream(root / "d" / "small.txt") << "not this one";
        std::ofstream disc(root / "d" / "track01.bin", std::ios::binary);
        disc << std::string(2200000, 'k');
        disc.close();
    }
    void TearDown() override { headless::SetPollHook(nullptr); }

    void Violation(const std::string &what) {
        if (firstViolation.empty())
            firstViolation = "pass " + std::to_string(passes) + ": " + what;
    }

    void CheckState() {
        if (App.StatusIndex < 1 || App.StatusIndex > 10)
            Violation("StatusIndex " + std::to_string(App.StatusIndex));
        if (App.MenuItem > 3 || App.ShownMenuItem > 3)
            Violation("MenuItem " + std::to_string(App.MenuItem));
        if (App.ShownStatusIndex > 10)
            Violation("ShownStatusIndex " + std::to_string(App.ShownStatusIndex));
        if (!KnownMode(App.DoorMode) || !KnownMode(App.LastDoorMode))
            Violation("DoorMode " + App.DoorMode.Text() + " / " + App.LastDoorMode.Text());
        if (App.DoorRect.Width != 545 || App.DoorRect.Height != 330)
            Violation("DoorRect size changed");
        if (App.HddBlocks > LargestHddBlocks)
            Violation("HddBlocks " + std::to_string(App.HddBlocks));
        if (App.IoBuffer == nullptr)
            Violation("IoBuffer gone");
        for (int slot = 1; slot <= 3; ++slot)
            if (App.SeqResults[slot] < 0)
                Violation("negative figure in slot " + std::to_string(slot));
        if (App.RandResult < 0)
            Violation("negative random figure");
    }

    void OnPoll() {
        const machine::PointerState pointer = headless::Pointer();
        if (!inMainLoop) {
            if (headless::PollCount() == IntroPolls)
                headless::PushKey('k');
            // After InitAppState the second mouse reset puts the driver's ratio of 8 back.
            if (App.IoBuffer == nullptr || pointer.RatioX != 8)
                return;
            inMainLoop = true;
            heapAtStart = HeapUsed();
        }
        if (passCounter.NewPass(pointer.X, pointer.Y)) {
            ++passes;
            OnPass(pointer);
        }

        const uint32_t clock = headless::Clock();
        if (clock != lastClock) {
            lastClock = clock;
            stillPolls = 0;
            answersThisWait = 0;
            script.clear();
            scriptStarted = false;
        } else if (++stillPolls >= KeyWaitPolls && dragPolls == 0 && headless::PendingKeys() == 0) {
            stillPolls = 0;
            Answer();
        }
        if (dragPolls > 0)
            DragStep();
    }

    // Runs while a pass waits its frame: the press of the previous pass has been read by now.
    void OnPass(const machine::PointerState &pointer) {
        CheckState();
        if (HeapUsed() != heapAtStart)
            Violation("heap " + std::to_string(HeapUsed()) + " between tests, was " +
                      std::to_string(heapAtStart));
        if (pointer.Buttons == 1)
            headless::SetPointer(pointer.X, pointer.Y, 0);
        if (passes == Passes) {
            // Typed once the final line asks for it: the main screen reads the keys typed on it.
            headless::TypeWhenAsked("\r");
            ++enterPushed;
        }
        if (passes + QuietPasses > Passes || dragPolls > 0)
            return;
        if (Chance(1500)) {
            floppyPresent = !floppyPresent;
            SetDrive('a', floppyPresent ? (root / "a").string() : std::string());
            ++counts.FloppyToggles;
        }
        if (Chance(20))
            MoveAnywhere();
        else if (Chance(250))
            ClickDriveIcon();
        else if (Chance(90) && DriveDoorOpen())
            ClickMenuItem();
        else if (Chance(900))
            ClickTopBar(281, 584); // the banner: the about screen
        else if (Chance(900))
            ClickSetup();
        else if (Chance(400))
            ClickAwayFromExit();
        else if (Chance(700))
            StartDrag();
        else if (Chance(500))
            PushStrayKey();
    }

    bool Chance(uint32_t oneIn) {
        return std::uniform_int_distribution<uint32_t>(1, oneIn)(rng) == 1;
    }
    int16_t Uniform(int32_t low, int32_t high) {
        return int16_t(std::uniform_int_distribution<int32_t>(low, high)(rng));
    }
    bool DriveDoorOpen() const {
        return App.DoorMode == "FDD" || App.DoorMode == "HDD" || App.DoorMode == "CD";
    }
    // Each point's y is drawn before its x, one statement each: the order of a call's arguments
    // is the compiler's choice, and the seed must give the same stream under every compiler.
    void MoveAnywhere() {
        const int16_t y = Uniform(0, LowestY);
        Move(Uniform(0, ScreenWidth - 1), y, 0);
    }
    void ClickTopBar(int32_t left, int32_t right) {
        const int16_t y = Uniform(0, 74);
        Click(Uniform(left, right), y);
    }
    // Inside one of the three drive icons, bounds excluded.
    void ClickDriveIcon() {
        const int16_t y = Uniform(0, 74);
        const int row = Uniform(1, 3);
        Click(Uniform(App.IconTable[row].Left + 1, App.IconTable[row].Right - 1), y);
    }

    void Move(int16_t x, int16_t y, uint16_t buttons) {
        headless::SetPointer(x, y, buttons);
        ++counts.Moves;
    }
    void Click(int16_t x, int16_t y) {
        // The exit door takes a held left button as yes: the stream never clicks there.
        if (x < 70 && y < 75)
            x = 70;
        headless::SetPointer(x, y, 1);
        clicked = Clicked::Elsewhere;
        ++counts.Clicks;
    }
    void ClickMenuItem() {
        const int32_t item = Uniform(1, 3);
        const int32_t x = int16_t(App.DoorRect.X) + Uniform(11, 109);
        const int32_t y = int16_t(App.DoorRect.Y) + 21 + 25 * item + Uniform(0, 18);
        if (x < 0 || x >= ScreenWidth || y < 75 || y >= ScreenHeight)
            return; // the door was dragged off the screen there
        Click(int16_t(x), int16_t(y));
        ++counts.Items;
    }
    void ClickSetup() {
        ClickTopBar(586, ScreenWidth - 1);
        clicked = Clicked::Setup;
        ++counts.Setups;
    }
    void ClickAwayFromExit() {
        const int16_t y = Uniform(0, LowestY);
        Click(y < 75 ? Uniform(70, ScreenWidth - 1) : Uniform(0, ScreenWidth - 1), y);
    }

    // Holds the right button and moves for a while; the door follows a third of the mickeys.
    void StartDrag() {
        const machine::PointerState pointer = headless::Pointer();
        headless::SetPointer(pointer.X, pointer.Y, 2);
        dragPolls = uint32_t(Uniform(10, 80));
        dragStep = Uniform(-6, 6);
        dragStepY = Uniform(-6, 6);
        ++counts.Drags;
    }
    void DragStep() {
        const machine::PointerState pointer = headless::Pointer();
        if (--dragPolls == 0) {
            headless::SetPointer(pointer.X, pointer.Y, 0);
            stillPolls = 0; // the drag's own polls were no wait for a key
            return;
        }
        // Bounced at the edges: below LowestY the pass's arrow would not show.
        if (pointer.X + dragStep < 0 || pointer.X + dragStep >= ScreenWidth)
            dragStep = int16_t(-dragStep);
        if (pointer.Y + dragStepY < 0 || pointer.Y + dragStepY > LowestY)
            dragStepY = int16_t(-dragStepY);
        headless::SetPointer(int16_t(pointer.X + dragStep), int16_t(pointer.Y + dragStepY), 2);
    }

    // A key typed on the main screen is its own (Esc opens the exit door, c the CD-ROM door);
    // typed while a screen works, it waits for the next one that reads keys. No '+', so that a
    // setup door it reaches never grows the test file.
    void PushStrayKey() {
        static constexpr std::string_view strays[] = {"k", "-", "\x1B", "n", "7", "\0H", "c"};
        headless::PushKeys(strays[Uniform(0, std::size(strays) - 1)]);
        ++counts.Keys;
    }

    // The program waits for a key: the setup door gets a script that keeps the test file small,
    // anything else (results door, error panel, about screen, CD-ROM search) mostly Space.
    void Answer() {
        if (++answersThisWait > 200)
            return; // let the idle limit end a run that waits for what the stream never gives
        ++counts.Answers;
        if (clicked == Clicked::Setup && !scriptStarted) {
            script = SetupScript();
            scriptStarted = true;
        }
        if (!script.empty()) {
            headless::PushKey(script.front());
            script.erase(0, 1);
            return;
        }
        // n: an exit door that a stray Esc or q opened stays.
        static constexpr std::string_view others = "x-\x1Bq0n";
        if (answersThisWait > 40 && answersThisWait % 2 == 0)
            headless::PushKey('\r'); // a final line that came sooner than counted
        else if (Chance(3))
            headless::PushKey(others[Uniform(0, others.size() - 1)]);
        else
            headless::PushKey(' ');
    }
    std::string SetupScript() {
        using namespace std::literals;
        static constexpr std::string_view sizes[] = {" ",    "- ",   "-- ",  "--- ",  "---- ",
                                                     "-+- ", "-x- ", "\x1B", "-\x1B", "--+ "};
        static constexpr std::string_view hdds[] = {"c", "c", "c",    "C",    "d",
                                                    "a", "e", "\x1B", "\0H"sv};
        static constexpr std::string_view cds[] = {"d", "d", "d", "c", "a", "x", "\x1B"};
        std::string keys(sizes[Uniform(0, std::size(sizes) - 1)]);
        keys += hdds[Uniform(0, std::size(hdds) - 1)];
        keys += cds[Uniform(0, std::size(cds) - 1)];
        return keys + "k";
    }

    TemporaryDrives drives;
    fs::path root;
    std::vector<std::pair<int16_t, int16_t>> outline;
    std::mt19937 rng{Seed};
    PassCounter passCounter{outline};
    bool inMainLoop = false, floppyPresent = true;
    uint32_t passes = 0, heapAtStart = 0, lastClock = 0, stillPolls = 0, answersThisWait = 0;
    uint32_t dragPolls = 0, enterPushed = 0;
    int16_t dragStep = 0, dragStepY = 0;
    Clicked clicked = Clicked::Elsewhere;
    std::string script;
    bool scriptStarted = false;
    Counts counts;
    std::string firstViolation;
};

TEST_F(Soak, FullRunUnderARandomStreamEndsWithTheFinalLine) {
    headless::SetPollHook([this] { OnPoll(); });
    ::testing::internal::CaptureStdout(); // the error panels' reports
    const int code = RunHeadless(KorvenaMain);
    const std::string reports = ::testing::internal::GetCapturedStdout();
    headless::SetPollHook(nullptr);

    EXPECT_EQ(code, 0) << reports.substr(reports.size() > 2000 ? reports.size() - 2000 : 0);
    EXPECT_EQ(passes, Passes) << "every pass ran, none ended the program early";
    EXPECT_EQ(enterPushed, 1u);
    EXPECT_EQ(headless::PendingKeys(), 0u) << "the final line took the Enter";
    EXPECT_EQ(headless::KeysNotYetTyped(), 0u) << "the final line was never asked for";
    EXPECT_EQ(firstViolation, "");
    CheckState();
    EXPECT_EQ(firstViolation, "") << "at the end";
    EXPECT_LE(HeapUsed(), heapAtStart);

    // The stream reached what it is meant to reach.
    EXPECT_GT(counts.Items, 20u);
    EXPECT_GT(counts.Setups, 20u);
    EXPECT_GT(counts.Drags, 20u);
    EXPECT_GT(counts.Answers, 50u);
    EXPECT_GT(counts.FloppyToggles, 10u);
    EXPECT_TRUE(fs::exists(root / "a" / "testfile.tmp")) << "a floppy test ran";
    EXPECT_TRUE(fs::exists(root / "c" / "testfile.tmp")) << "a hard-disk test ran";
    std::cout << "moves " << counts.Moves << ", clicks " << counts.Clicks << " (menu items "
              << counts.Items << ", setup " << counts.Setups << "), drags " << counts.Drags
              << ", stray keys " << counts.Keys << ", answers " << counts.Answers << ", A: toggled "
              << counts.FloppyToggles << " times\n";
}

// The pass counter on the graphics device itself: arrows drawn and put back as a pass does,
// polled with the pointer where the stream has put it meanwhile.
struct PassStep {
    enum Kind { Draw, PutBack, Poll } What;
    int16_t X = 0, Y = 0; // Draw: the arrow's tip; Poll: the pointer
};
struct PassScript {
    const char *Name;
    std::vector<PassStep> Steps;
    uint32_t Passes;
};

class PassCount : public ::testing::TestWithParam<PassScript> {};

TEST_P(PassCount, OneArrowIsOnePass) {
    const std::vector<std::pair<int16_t, int16_t>> outline = ArrowOutline();
    PassCounter counter(outline);
    uint32_t passes = 0;
    for (const PassStep &step : GetParam().Steps) {
        switch (step.What) {
        case PassStep::Draw:
            SetColor(Red);
            Line(step.X, step.Y, step.X + 4, step.Y + 9);
            Line(step.X + 4, step.Y + 10, step.X - 4, step.Y + 9);
            Line(step.X, step.Y, step.X - 4, step.Y + 9);
            break;
        case PassStep::PutBack:
            ResetGraphics();
            break;
        case PassStep::Poll:
            passes += counter.NewPass(step.X, step.Y);
            break;
        }
    }
    ResetGraphics();
    EXPECT_EQ(passes, GetParam().Passes);
}

using S = PassStep;
INSTANTIATE_TEST_SUITE_P(
    Soak, PassCount,
    ::testing::Values(
        PassScript{"StillPointer",
                   {{S::Draw, 71, 460},
                    {S::Poll, 71, 460},
                    {S::Poll, 71, 460},
                    {S::PutBack},
                    {S::Poll, 71, 460},
                    {S::Draw, 71, 460},
                    {S::Poll, 71, 460}},
                   2},
        // A drag steps down, bounces at the lowest row and comes back while the arrow is drawn.
        PassScript{"DragBouncesBackOntoTheArrow",
                   {{S::Draw, 71, 460},
                    {S::Poll, 71, 460},
                    {S::Poll, 71, 466},
                    {S::Poll, 71, 460},
                    {S::Poll, 71, 466},
                    {S::PutBack},
                    {S::Poll, 71, 466},
                    {S::Draw, 71, 466},
                    {S::Poll, 71, 466}},
                   2},
        PassScript{"PointerMovedDuringTheWait",
                   {{S::Draw, 300, 200},
                    {S::Poll, 300, 200},
                    {S::Poll, 420, 90},
                    {S::PutBack},
                    {S::Poll, 420, 90},
                    {S::Draw, 420, 90},
                    {S::Poll, 420, 90}},
                   2},
        PassScript{"NoArrowUnderThePointer",
                   {{S::Draw, 300, 200}, {S::Poll, 100, 100}, {S::PutBack}, {S::Poll, 300, 200}},
                   0}),
    [](const ::testing::TestParamInfo<PassScript> &info) { return info.param.Name; });

} // namespace
