// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The running test's progress as the window shows it: when a run shows it, the bar's text, its
// pixels over the shown picture (while the program's own picture stays untouched), its pace, its
// stay between phases and its end, and the window's title; and the run's reading it comes from.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/machine/present.h"
#include "platform/machine/progress.h"
#include "platform/machine/progress_view.h"
#include "platform/machine/script.h"
#include "platform/machine/services.h"

namespace {

constexpr uint64_t Second = 1'000'000'000;
constexpr uint64_t Block = 65535; // the hard-disk test's block

// The bar as the hard-disk test places it in the default door (40, 140, 545, 330): under the
// progress lines in the menu rectangle's columns, in the door's colours.
progress::Area DoorArea() {
    progress::Area area;
    area.Left = 40 + 545 / 3 + 10; // 231
    area.Right = 40 + 545 - 20;    // 565
    area.Top = 140 + 100;          // 240
    area.Bottom = 140 + 140;       // 280
    area.Bar = Blue;
    area.Background = LightGray;
    area.Text = Magenta;
    return area;
}

// A run in its first phase, of total bytes with done of them done, begun at start.
progress::Reading Reading(uint64_t total, uint64_t done, uint64_t start = 10 * Second,
                          std::string label = "") {
    progress::Reading reading;
    reading.Active = true;
    reading.Where = DoorArea();
    reading.Phase = 1;
    reading.Label = std::move(label);
    reading.Total = reading.Done = 0; // the phase's own: not the bar's
    reading.StartNanoseconds = start + Second;
    reading.RunActive = true;
    reading.Run = 1;
    reading.RunTotal = total;
    reading.RunDone = done;
    reading.RunStartNanoseconds = start;
    return reading;
}

struct TextCase {
    const char *Name;
    uint64_t Total, Done, Elapsed;
    int Columns;
    const char *Text;
    const char *Label = "";
};

class Text : public ::testing::TestWithParam<TextCase> {};

// The running phase's name, the run's bytes done of all in the setup door's decimal units, and its
// time left at its pace so far (rounded up); what does not fit the bar's width is left off: the
// total first, then the bytes done, then the name.
TEST_P(Text, BytesDoneOfTheTotalAndTheTimeLeft) {
    const TextCase &c = GetParam();
    const progress::Reading reading = Reading(c.Total, c.Done, 10 * Second, c.Label);
    EXPECT_EQ(machine::ProgressText(reading, reading.RunStartNanoseconds + c.Elapsed, c.Columns),
              c.Text);
}

INSTANTIATE_TEST_SUITE_P(
    Readings, Text,
    ::testing::Values(
        // The largest file of the setup door, half written in 43.5 s: as long again to go.
        TextCase{"HalfOfTheLargest", 26550 * Block, 13275 * Block, 43'500'000'000, 41,
                 "870.0 MB of 1.74 GB, 44 s left"},
        TextCase{"MinutesLeft", 26550 * Block, 2655 * Block, 10 * Second, 41,
                 "174.0 MB of 1.74 GB, 1 min 30 s left"},
        // 160 KB/s: three hours for the largest file.
        TextCase{"HoursLeft", 26550 * Block, 160'000, Second, 41,
                 "160 KB of 1.74 GB, 3 h 01 min left"},
        TextCase{"TheDefaultFile", 100 * Block, 25 * Block, 2 * Second, 41,
                 "1.6 of 6.6 MB, 6 s left"},
        TextCase{"NothingYet", 100 * Block, 0, 2 * Second, 41, "0 bytes of 6.6 MB"},
        TextCase{"Done", 100 * Block, 100 * Block, 2 * Second, 41, "6.6 of 6.6 MB, 0 s left"},
        TextCase{"MoreThanTheTotalCountsAsDone", 100 * Block, 200 * Block, 2 * Second, 41,
                 "6.6 of 6.6 MB, 0 s left"},
        TextCase{"NarrowWithoutTheTotal", 100 * Block, 25 * Block, 2 * Second, 20,
                 "1.6 MB, 6 s left"},
        TextCase{"NarrowerTheTimeAlone", 100 * Block, 25 * Block, 2 * Second, 10, "6 s left"},
        TextCase{"NarrowestThePercentage", 100 * Block, 25 * Block, 2 * Second, 4, "25 %"},
        TextCase{"NoRoomAtAll", 100 * Block, 25 * Block, 2 * Second, 3, ""},
        TextCase{"Named", 100 * Block, 25 * Block, 2 * Second, 41,
                 "64K Write: 1.6 of 6.6 MB, 6 s left", "64K Write"},
        TextCase{"NamedWithoutTheTotal", 100 * Block, 25 * Block, 2 * Second, 30,
                 "64K Write: 1.6 MB, 6 s left", "64K Write"},
        TextCase{"NamedWithTheTimeAlone", 100 * Block, 25 * Block, 2 * Second, 20,
                 "64K Write: 6 s left", "64K Write"},
        TextCase{"NamedKB", 1'000'000, 100'000, Second, 41, "64K Write: 100 KB of 1.0 MB, 9 s left",
                 "64K Write"},
        TextCase{"NamedNothingYet", 100 * Block, 0, 2 * Second, 41, "Rand. Read: 0 bytes of 6.6 MB",
                 "Rand. Read"}),
    [](const ::testing::TestParamInfo<TextCase> &info) { return info.param.Name; });

// A run shows the bar once it is expected to last over a second: judged by its pace from its
// first tenth of a second on, and in any case once it has lasted a second.
struct VisibleCase {
    const char *Name;
    uint64_t Done, Elapsed; // of 1000 bytes, nanoseconds since the run's start
    bool Visible;
};

class Visible : public ::testing::TestWithParam<VisibleCase> {};

TEST_P(Visible, OnceTheRunIsExpectedToLastOverASecond) {
    const VisibleCase &c = GetParam();
    const progress::Reading reading = Reading(1000, c.Done);
    EXPECT_EQ(machine::ProgressVisible(reading, reading.RunStartNanoseconds + c.Elapsed),
              c.Visible);
}

INSTANTIATE_TEST_SUITE_P(
    Readings, Visible,
    ::testing::Values(VisibleCase{"TooEarlyToJudge", 10, Second / 20, false},
                      VisibleCase{"AQuarterInHalfASecond", 250, Second / 2, true},
                      VisibleCase{"MostInHalfASecond", 600, Second / 2, false},
                      VisibleCase{"NothingYetInHalfASecond", 0, Second / 2, false},
                      VisibleCase{"AllInASecond", 1000, Second, false}, // a second is not more
                      VisibleCase{"NothingPastASecond", 0, Second + 1, true},
                      VisibleCase{"AllPastASecond", 1000, Second + 1, true}),
    [](const ::testing::TestParamInfo<VisibleCase> &info) { return info.param.Name; });

TEST(Visible, NotWithoutARunItsFirstPhaseOrBytes) {
    progress::Reading reading = Reading(1000, 500);
    const uint64_t later = reading.RunStartNanoseconds + 2 * Second;
    EXPECT_TRUE(machine::ProgressVisible(reading, later));
    reading.RunActive = false;
    EXPECT_FALSE(machine::ProgressVisible(reading, later));
    reading = Reading(1000, 0);
    reading.Phase = 0; // searching for its file: no phase and no area yet
    EXPECT_FALSE(machine::ProgressVisible(reading, later));
    reading = Reading(0, 0); // nothing to move
    EXPECT_FALSE(machine::ProgressVisible(reading, later));
}

// The title carries the run's whole percent done while the bar shows, and is plain otherwise.
TEST(ProgressTitle, ThePercentageWhileTheBarShows) {
    progress::Reading reading = Reading(1000, 421);
    EXPECT_EQ(machine::WindowTitle(reading, false), "Korvena");
    EXPECT_EQ(machine::WindowTitle(reading, true), "Korvena - 42 %");
    reading.RunDone = 1000;
    EXPECT_EQ(machine::WindowTitle(reading, true), "Korvena - 100 %");
}

// DoorArea's bar by the header's geometry: the frame on the area's edges, the inside one pixel in
// from them (333 x 39 pixels), the part done from the inside's left.
constexpr int Left = 231, Right = 565, Top = 240, Bottom = 280;
constexpr int InsideLeft = Left + machine::ProgressFrame,
              InsideRight = Right - machine::ProgressFrame;
constexpr int InsideTop = Top + machine::ProgressFrame,
              InsideBottom = Bottom - machine::ProgressFrame;
constexpr int InsideWidth = InsideRight - InsideLeft + 1;

// The last column of the part done for a fraction done of done / total.
int DoneRight(uint64_t done, uint64_t total) {
    return InsideLeft + int(InsideWidth * done / total) - 1;
}

int CountIn(const uint8_t *pixels, int left, int right, uint8_t colour) {
    int count = 0;
    for (int y = Top; y <= Bottom; ++y)
        for (int x = left; x <= right; ++x)
            count += pixels[std::size_t(y) * ScreenWidth + x] == colour;
    return count;
}

// The frame: every pixel of the area's edges in the bar's colour.
void ExpectFrame(const uint8_t *pixels) {
    for (int x = Left; x <= Right; ++x) {
        EXPECT_EQ(pixels[std::size_t(Top) * ScreenWidth + x], Blue) << x << ",top";
        EXPECT_EQ(pixels[std::size_t(Bottom) * ScreenWidth + x], Blue) << x << ",bottom";
    }
    for (int y = Top; y <= Bottom; ++y) {
        EXPECT_EQ(pixels[std::size_t(y) * ScreenWidth + Left], Blue) << "left," << y;
        EXPECT_EQ(pixels[std::size_t(y) * ScreenWidth + Right], Blue) << "right," << y;
    }
}

// The whole track at 0 % and at 100 %: the frame always, the inside the background's colour
// before a byte and the bar's once all are done, the text in the inverse colours over it.
TEST(ProgressBar, TheWholeTrackIsDrawnFromNoneToAll) {
    std::vector<uint8_t> pixels(std::size_t(ScreenWidth) * ScreenHeight, Black);
    const progress::Reading none = Reading(1000, 0);
    machine::DrawProgress(pixels.data(), none, none.RunStartNanoseconds + 2 * Second);
    ExpectFrame(pixels.data());
    for (const auto &[x, y] : std::vector<std::pair<int, int>>{{InsideLeft, InsideTop},
                                                               {InsideRight, InsideTop},
                                                               {InsideLeft, InsideBottom},
                                                               {InsideRight, InsideBottom}})
        EXPECT_EQ(pixels[std::size_t(y) * ScreenWidth + x], LightGray) << x << "," << y;
    EXPECT_GT(CountIn(pixels.data(), InsideLeft, InsideRight, Magenta), 50) << "the text";
    EXPECT_EQ(CountIn(pixels.data(), Left, Right, LightGray) +
                  CountIn(pixels.data(), Left, Right, Magenta) +
                  CountIn(pixels.data(), Left, Right, Blue),
              (Right - Left + 1) * (Bottom - Top + 1));
    EXPECT_EQ(pixels[std::size_t(Top - 1) * ScreenWidth + Left], Black);
    EXPECT_EQ(pixels[std::size_t(Top) * ScreenWidth + Right + 1], Black);

    const progress::Reading all = Reading(1000, 1000);
    machine::DrawProgress(pixels.data(), all, all.RunStartNanoseconds + 2 * Second);
    ExpectFrame(pixels.data());
    for (const auto &[x, y] : std::vector<std::pair<int, int>>{{InsideLeft, InsideTop},
                                                               {InsideRight, InsideTop},
                                                               {InsideLeft, InsideBottom},
                                                               {InsideRight, InsideBottom}})
        EXPECT_EQ(pixels[std::size_t(y) * ScreenWidth + x], Blue) << x << "," << y;
    EXPECT_EQ(CountIn(pixels.data(), Left, Right, Magenta), 0);
    EXPECT_GT(CountIn(pixels.data(), InsideLeft, InsideRight, LightGray), 50) << "the text";
}

// The window's picture on the machine: the program's frame taken at its waits, the bar over it.
class WindowPicture : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Reset();
        machine::EnablePresenting(true);
        // The door's body where the bar goes, and a mark left of it.
        SetFillStyle(SolidFill, LightGray);
        Bar(40, 140, 585, 470);
        PutPixel(230, 240, Yellow);
        IdleWait(); // the window's picture
    }
    void TearDown() override {
        progress::End();
        progress::EndRun();
        machine::ResetPresenting();
    }

    static uint8_t At(const machine::Frame &frame, int x, int y) {
        return frame.Pixels[std::size_t(y) * ScreenWidth + x];
    }
    static bool ShownIsFramebuffer() {
        std::lock_guard shown(machine::ShownFrameMutex());
        std::lock_guard framebuffer(FramebufferMutex());
        return std::memcmp(machine::ShownFramePixels(), FramebufferPixels(),
                           std::size_t(ScreenWidth) * ScreenHeight) == 0;
    }
    static bool Lists(const machine::Frame &frame, const machine::PixelRect &rect) {
        for (const machine::PixelRect &changed : frame.Changed)
            if (changed.X == rect.X && changed.Y == rect.Y && changed.Width == rect.Width &&
                changed.Height == rect.Height)
                return true;
        return false;
    }
    // Pixels of a colour in the area's rows and columns.
    static int Count(const machine::Frame &frame, int left, int right, uint8_t colour) {
        return CountIn(frame.Pixels, left, right, colour);
    }
};

// A quarter done in half a second: the run is expected to last two, so the bar shows. Its frame,
// the inside's first quarter (83 of 333 pixels, x 232 to 314) in the bar's colour, the rest the
// background's; the text in the middle rows, in the text's colour over the background and the
// background's over the part done; nothing outside the area changes, and the program's own
// picture, which snapshots save, stays without the bar.
TEST_F(WindowPicture, TheBarInTheAreasColoursOverTheShownPictureOnly) {
    progress::Begin(DoorArea(), 100 * Block);
    progress::Count(25 * Block);
    const uint64_t start = progress::Read().RunStartNanoseconds;
    machine::WindowPicture picture(true);
    machine::Frame frame;

    ASSERT_TRUE(picture.Update(start + Second / 20, frame)); // the first picture: too early
    EXPECT_EQ(At(frame, Left, Top), LightGray);
    EXPECT_EQ(picture.Title(), "Korvena");
    EXPECT_FALSE(picture.Update(start + Second / 10, frame)); // nothing new yet

    ASSERT_TRUE(picture.Update(start + Second / 2, frame));
    EXPECT_TRUE(Lists(frame, {Left, Top, Right - Left + 1, Bottom - Top + 1}));
    EXPECT_EQ(picture.Title(), "Korvena - 25 %");
    ExpectFrame(frame.Pixels);
    const int done = DoneRight(25, 100);
    EXPECT_EQ(done, 314);
    for (const auto &[x, y] : std::vector<std::pair<int, int>>{{InsideLeft, InsideTop},
                                                               {done, InsideTop},
                                                               {InsideLeft, InsideBottom},
                                                               {done, InsideBottom},
                                                               {250, 260}})
        EXPECT_EQ(At(frame, x, y), Blue) << x << "," << y;
    for (const auto &[x, y] : std::vector<std::pair<int, int>>{{done + 1, InsideTop},
                                                               {InsideRight, InsideTop},
                                                               {InsideRight, InsideBottom},
                                                               {done + 1, InsideBottom}})
        EXPECT_EQ(At(frame, x, y), LightGray) << x << "," << y;
    EXPECT_EQ(At(frame, Left - 1, Top), Yellow); // left of the area: the program's picture
    EXPECT_EQ(At(frame, Right + 1, Top), LightGray);
    EXPECT_EQ(At(frame, 300, Top - 1), LightGray);
    EXPECT_EQ(At(frame, 300, Bottom + 1), LightGray);
    // "1.6 of 6.6 MB, 2 s left": 23 glyphs centred on the area, from x 306 to 489, in rows 256
    // to 263.
    EXPECT_GT(Count(frame, done + 1, InsideRight, Magenta), 100);
    EXPECT_GT(Count(frame, InsideLeft, done, LightGray), 10);
    EXPECT_EQ(Count(frame, Left, 305, LightGray), 0);
    EXPECT_EQ(Count(frame, Left, done, Magenta), 0);
    EXPECT_EQ(Count(frame, 490, Right, Magenta), 0);
    for (int x = Left; x <= Right; ++x) {
        EXPECT_NE(At(frame, x, 255), Magenta) << x;
        EXPECT_NE(At(frame, x, 264), Magenta) << x;
    }
    EXPECT_TRUE(ShownIsFramebuffer());
    EXPECT_EQ(picture.Taken()[Top * ScreenWidth + Left], LightGray);
    EXPECT_EQ(GetPixel(Left, Top), LightGray);

    // The run ends with its one phase: the next look draws the program's picture over the bar's
    // place again.
    progress::End();
    ASSERT_TRUE(picture.Update(start + Second / 2 + 1, frame));
    EXPECT_TRUE(Lists(frame, {Left, Top, Right - Left + 1, Bottom - Top + 1}));
    EXPECT_EQ(At(frame, Left, Top), LightGray);
    EXPECT_EQ(Count(frame, Left, Right, Blue), 0);
    EXPECT_EQ(Count(frame, Left, Right, Magenta), 0);
    EXPECT_EQ(picture.Title(), "Korvena");
    EXPECT_FALSE(picture.Update(start + 3 * Second, frame));
}

// A run whose pace does not say it is long is looked at again every quarter second and shows once
// it has lasted a second; from then on the bar is drawn again with the new count once a quarter
// second has passed, or at once with a new picture of the program; the window's wait ends when
// it is due.
TEST_F(WindowPicture, TheBarIsDrawnAgainEveryQuarterSecond) {
    progress::Begin(DoorArea(), 100 * Block);
    const uint64_t start = progress::Read().RunStartNanoseconds;
    machine::WindowPicture picture(true);
    machine::Frame frame;
    ASSERT_TRUE(picture.Update(start, frame));
    EXPECT_EQ(picture.WaitMilliseconds(start + Second / 20, 55), 55);
    EXPECT_EQ(picture.WaitMilliseconds(start + Second / 20, 1000), 200);
    EXPECT_FALSE(picture.Update(start + Second / 4, frame)); // nothing done: no pace to judge
    EXPECT_EQ(picture.WaitMilliseconds(start + Second / 4, 1000), 250);
    EXPECT_FALSE(picture.Update(start + 3 * Second / 4, frame));
    EXPECT_EQ(picture.WaitMilliseconds(start + 3 * Second / 4, 1000), 250);
    EXPECT_EQ(picture.WaitMilliseconds(start + Second - 10'000'000, 1000), 10);

    progress::Count(10 * Block);
    const uint64_t shown = start + Second + Second / 10;
    ASSERT_TRUE(picture.Update(shown, frame));
    EXPECT_EQ(picture.Title(), "Korvena - 10 %");
    EXPECT_EQ(picture.WaitMilliseconds(shown + Second / 10, 1000), 150);
    progress::Count(40 * Block);
    EXPECT_FALSE(picture.Update(shown + Second / 5, frame));
    ASSERT_TRUE(picture.Update(shown + Second / 4, frame));
    EXPECT_EQ(picture.Title(), "Korvena - 50 %");
    EXPECT_EQ(At(frame, DoneRight(50, 100), InsideTop), Blue);
    EXPECT_EQ(At(frame, DoneRight(50, 100) + 1, InsideTop), LightGray);

    progress::Count(25 * Block);
    PutPixel(10, 10, Red); // a new picture of the program: with the bar at once
    IdleWait();
    ASSERT_TRUE(picture.Update(shown + Second / 4 + 1, frame));
    EXPECT_EQ(At(frame, 10, 10), Red);
    EXPECT_EQ(At(frame, DoneRight(75, 100), InsideTop), Blue);
    EXPECT_EQ(At(frame, DoneRight(75, 100) + 1, InsideTop), LightGray);
    EXPECT_EQ(picture.Title(), "Korvena - 75 %");
}

// One bar for the whole run: the run's bytes of all its phases, the running phase's name; kept
// between two phases and when the pace would no longer call the run long, until the run ends.
TEST_F(WindowPicture, OneBarForTheWholeRunUntilItEnds) {
    progress::BeginRun({{3, "64K Write", 100 * Block}, {1, "64K Seq.R", 100 * Block}});
    const uint64_t start = progress::Read().RunStartNanoseconds;
    machine::WindowPicture picture(true);
    machine::Frame frame;
    ASSERT_TRUE(picture.Update(start, frame));
    EXPECT_FALSE(picture.Update(start + Second / 2, frame)) << "no phase begun: no bar yet";

    progress::Begin(DoorArea(), 100 * Block, 3);
    progress::Count(25 * Block); // an eighth of the run in half a second: four seconds in all
    ASSERT_TRUE(picture.Update(start + Second / 2, frame));
    EXPECT_EQ(picture.Title(), "Korvena - 12 %");
    EXPECT_EQ(At(frame, DoneRight(25, 200), InsideTop), Blue);
    EXPECT_EQ(At(frame, DoneRight(25, 200) + 1, InsideTop), LightGray);

    progress::Count(75 * Block);
    progress::End(); // between the phases
    ASSERT_TRUE(picture.Update(start + 3 * Second / 4, frame));
    EXPECT_EQ(picture.Title(), "Korvena - 50 %");
    ExpectFrame(frame.Pixels);
    EXPECT_EQ(At(frame, DoneRight(100, 200), InsideTop), Blue);
    EXPECT_EQ(At(frame, DoneRight(100, 200) + 1, InsideTop), LightGray);

    progress::Begin(DoorArea(), 100 * Block, 1);
    progress::Count(100 * Block); // all of it in a second: kept all the same
    EXPECT_FALSE(machine::ProgressVisible(progress::Read(), start + Second));
    ASSERT_TRUE(picture.Update(start + Second, frame));
    EXPECT_EQ(picture.Title(), "Korvena - 100 %");
    EXPECT_EQ(At(frame, InsideRight, InsideBottom), Blue);
    progress::End();

    progress::EndRun();
    ASSERT_TRUE(picture.Update(start + Second + 1, frame));
    EXPECT_EQ(Count(frame, Left, Right, Blue), 0);
    EXPECT_EQ(picture.Title(), "Korvena");
}

// With the progress off (KORVENA_PROGRESS=off) the window shows the program's picture alone.
TEST_F(WindowPicture, OffShowsNoBar) {
    progress::Begin(DoorArea(), 100 * Block);
    progress::Count(50 * Block);
    const uint64_t start = progress::Read().RunStartNanoseconds;
    machine::WindowPicture picture(false);
    machine::Frame frame;
    ASSERT_TRUE(picture.Update(start + 2 * Second, frame));
    EXPECT_EQ(Count(frame, Left, Right, Blue), 0);
    EXPECT_FALSE(picture.Update(start + 3 * Second, frame));
    EXPECT_EQ(picture.Title(), "Korvena");
    EXPECT_EQ(picture.WaitMilliseconds(start + 3 * Second, 55), 55);
}

// An area partly off the picture (the door dragged past the edge) is cut to it; the part done is
// still measured on the whole inside.
TEST(ProgressBar, AnAreaPartlyOffThePictureIsCutToIt) {
    std::vector<uint8_t> pixels(std::size_t(ScreenWidth) * ScreenHeight, Black);
    progress::Reading reading = Reading(1000, 500);
    reading.Where.Left = -100;
    reading.Where.Right = 99; // 200 wide, the inside x -99 to 98: half done up to x -1
    reading.Where.Top = 470;
    reading.Where.Bottom = 489;
    const machine::PixelRect rect = machine::ProgressRect(reading.Where);
    EXPECT_EQ((std::vector<int>{rect.X, rect.Y, rect.Width, rect.Height}),
              (std::vector<int>{0, 470, 100, 10}));
    machine::DrawProgress(pixels.data(), reading, reading.RunStartNanoseconds + 2 * Second);
    auto at = [&pixels](int x, int y) { return pixels[std::size_t(y) * ScreenWidth + x]; };
    EXPECT_EQ(at(0, 470), Blue);  // the frame's top
    EXPECT_EQ(at(99, 475), Blue); // its right edge
    EXPECT_EQ(at(0, 471), LightGray);
    EXPECT_EQ(at(98, 479), LightGray);
    EXPECT_EQ(at(0, 469), Black);
    EXPECT_EQ(at(100, 470), Black);

    reading.Where.Left = 700; // wholly off: nothing drawn
    reading.Where.Right = 800;
    EXPECT_EQ(machine::ProgressRect(reading.Where).Width, 0);
}

// The run's reading follows its plan: a phase begun is the plan's next, its own total replacing
// the plan's (a 0 there: not known before), each named by its slot; a phase that ended counts
// whole, and between two phases the run goes on.
TEST(RunProgress, TheRunsBytesFollowItsPlan) {
    progress::BeginRun({{3, "64K Write", 100}, {1, "Seq.Read", 0}, {4, "Rand. Read", 50}});
    progress::Reading reading = progress::Read();
    EXPECT_TRUE(reading.RunActive);
    EXPECT_FALSE(reading.Active);
    EXPECT_EQ(reading.RunTotal, 150u);
    EXPECT_EQ(reading.RunDone, 0u);
    const uint64_t run = reading.Run;

    progress::Begin(DoorArea(), 100, 3);
    progress::Count(40);
    reading = progress::Read();
    EXPECT_EQ(reading.Slot, 3);
    EXPECT_EQ(reading.Label, "64K Write");
    EXPECT_EQ(reading.RunDone, 40u);
    EXPECT_EQ(reading.RunTotal, 150u);
    progress::Count(70); // past its total: the phase's bytes at most
    EXPECT_EQ(progress::Read().RunDone, 100u);
    progress::End();
    reading = progress::Read();
    EXPECT_TRUE(reading.RunActive);
    EXPECT_EQ(reading.RunDone, 100u);

    progress::Begin(DoorArea(), 30, 1); // the file found: 30 bytes
    progress::Count(30);
    reading = progress::Read();
    EXPECT_EQ(reading.Label, "Seq.Read");
    EXPECT_EQ(reading.RunTotal, 180u);
    EXPECT_EQ(reading.RunDone, 130u);
    progress::End();

    progress::Begin(DoorArea(), 50, 4);
    progress::Count(10);
    reading = progress::Read();
    EXPECT_EQ(reading.Label, "Rand. Read");
    EXPECT_EQ(reading.RunTotal, 180u);
    EXPECT_EQ(reading.RunDone, 140u);
    EXPECT_EQ(reading.Run, run);
    progress::End();
    progress::EndRun();
    EXPECT_FALSE(progress::Read().RunActive);
}

// Without a run, a phase is a run of its own: its bytes are the run's, and it ends with it.
TEST(RunProgress, APhaseOutsideARunIsARunOfItsOwn) {
    const uint64_t before = progress::Read().Run;
    progress::Begin(DoorArea(), 200, 2);
    progress::Count(50);
    progress::Reading reading = progress::Read();
    EXPECT_TRUE(reading.RunActive);
    EXPECT_EQ(reading.Run, before + 1);
    EXPECT_EQ(reading.Label, "");
    EXPECT_EQ(reading.RunTotal, 200u);
    EXPECT_EQ(reading.RunDone, 50u);
    progress::End();
    EXPECT_FALSE(progress::Read().RunActive);
}

} // namespace
