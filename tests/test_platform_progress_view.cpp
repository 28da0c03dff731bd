// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The running phase's progress as the window shows it: the bar's text, its pixels over the shown
// picture (while the program's own picture stays untouched), its pace and its end, and the
// window's title.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/headless/headless.h"
#include "platform/machine/present.h"
#include "platform/machine/progress.h"
#include "platform/machine/progress_view.h"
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

progress::Reading Reading(uint64_t total, uint64_t done, uint64_t start = 10 * Second) {
    progress::Reading reading;
    reading.Active = true;
    reading.Where = DoorArea();
    reading.Total = total;
    reading.Done = done;
    reading.StartNanoseconds = start;
    return reading;
}

struct TextCase {
    const char *Name;
    uint64_t Total, Done, Elapsed;
    int Columns;
    const char *Text;
};

class Text : public ::testing::TestWithParam<TextCase> {};

// The bytes done of the total in the setup door's decimal units, and the time left at the pace
// so far (rounded up); what does not fit the bar's width is left off from the front.
TEST_P(Text, BytesDoneOfTheTotalAndTheTimeLeft) {
    const TextCase &c = GetParam();
    const progress::Reading reading = Reading(c.Total, c.Done);
    EXPECT_EQ(machine::ProgressText(reading, reading.StartNanoseconds + c.Elapsed, c.Columns),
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
                 "1.6 MB of 6.6 MB, 6 s left"},
        TextCase{"NothingYet", 100 * Block, 0, 2 * Second, 41, "0 bytes of 6.6 MB"},
        TextCase{"Done", 100 * Block, 100 * Block, 2 * Second, 41, "6.6 MB of 6.6 MB, 0 s left"},
        TextCase{"MoreThanTheTotalCountsAsDone", 100 * Block, 200 * Block, 2 * Second, 41,
                 "6.6 MB of 6.6 MB, 0 s left"},
        TextCase{"NarrowWithoutTheTotal", 100 * Block, 25 * Block, 2 * Second, 20,
                 "1.6 MB, 6 s left"},
        TextCase{"NarrowerTheTimeAlone", 100 * Block, 25 * Block, 2 * Second, 10, "6 s left"},
        TextCase{"NarrowestThePercentage", 100 * Block, 25 * Block, 2 * Second, 4, "25 %"},
        TextCase{"NoRoomAtAll", 100 * Block, 25 * Block, 2 * Second, 3, ""}),
    [](const ::testing::TestParamInfo<TextCase> &info) { return info.param.Name; });

// The title carries the whole percent done once the bar shows, and is plain before and after.
TEST(ProgressTitle, ThePercentageWhileTheBarShows) {
    progress::Reading reading = Reading(1000, 421);
    const uint64_t start = reading.StartNanoseconds;
    EXPECT_EQ(machine::WindowTitle(reading, start + Second / 2), "Korvena");
    EXPECT_EQ(machine::WindowTitle(reading, start + Second), "Korvena"); // a second is not more
    EXPECT_EQ(machine::WindowTitle(reading, start + Second + 1), "Korvena - 42 %");
    reading.Done = 1000;
    EXPECT_EQ(machine::WindowTitle(reading, start + 2 * Second), "Korvena - 100 %");
    reading.Active = false;
    EXPECT_EQ(machine::WindowTitle(reading, start + 2 * Second), "Korvena");
    reading = Reading(0, 0); // a phase with nothing to move shows nothing
    EXPECT_EQ(machine::WindowTitle(reading, start + 2 * Second), "Korvena");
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
        int count = 0;
        for (int y = 240; y <= 280; ++y)
            for (int x = left; x <= right; ++x)
                count += At(frame, x, y) == colour;
        return count;
    }
};

// A quarter done: the area's first quarter (335 pixels wide: 83 pixels, x 231 to 313) is the bar's
// colour, the rest the background; the text lies in the middle rows, in the text's colour over
// the background and the background's over the bar; nothing outside the area changes, and the
// program's own picture, which snapshots save, stays without the bar.
TEST_F(WindowPicture, TheBarInTheAreasColoursOverTheShownPictureOnly) {
    progress::Begin(DoorArea(), 100 * Block);
    progress::Count(25 * Block);
    const uint64_t start = progress::Read().StartNanoseconds;
    machine::WindowPicture picture(true);
    machine::Frame frame;

    ASSERT_TRUE(picture.Update(start + Second / 2, frame)); // the first picture, without a bar
    EXPECT_EQ(At(frame, 231, 240), LightGray);
    EXPECT_EQ(picture.Title(), "Korvena");
    EXPECT_FALSE(picture.Update(start + Second, frame)); // nothing new yet

    ASSERT_TRUE(picture.Update(start + 2 * Second, frame));
    EXPECT_TRUE(Lists(frame, {231, 240, 335, 41}));
    EXPECT_EQ(picture.Title(), "Korvena - 25 %");
    for (const auto &[x, y] : std::vector<std::pair<int, int>>{
             {231, 240}, {313, 240}, {231, 280}, {313, 280}, {250, 260}})
        EXPECT_EQ(At(frame, x, y), Blue) << x << "," << y;
    for (const auto &[x, y] :
         std::vector<std::pair<int, int>>{{314, 240}, {565, 240}, {565, 280}, {314, 280}})
        EXPECT_EQ(At(frame, x, y), LightGray) << x << "," << y;
    EXPECT_EQ(At(frame, 230, 240), Yellow); // left of the area: the program's picture
    EXPECT_EQ(At(frame, 566, 240), LightGray);
    EXPECT_EQ(At(frame, 300, 239), LightGray);
    EXPECT_EQ(At(frame, 300, 281), LightGray);
    // "1.6 MB of 6.6 MB, 6 s left": 26 glyphs centred, from x 294 to 501, in rows 256 to 263.
    EXPECT_GT(Count(frame, 314, 565, Magenta), 100);
    EXPECT_GT(Count(frame, 231, 313, LightGray), 20);
    EXPECT_EQ(Count(frame, 231, 313, Magenta), 0);
    EXPECT_EQ(Count(frame, 502, 565, Magenta), 0);
    for (int x = 231; x <= 565; ++x) {
        EXPECT_NE(At(frame, x, 255), Magenta) << x;
        EXPECT_NE(At(frame, x, 264), Magenta) << x;
    }
    EXPECT_TRUE(ShownIsFramebuffer());
    EXPECT_EQ(picture.Taken()[240 * ScreenWidth + 231], LightGray);
    EXPECT_EQ(GetPixel(231, 240), LightGray);

    // The phase ends: the next look draws the program's picture over the bar's place again.
    progress::End();
    ASSERT_TRUE(picture.Update(start + 2 * Second + 1, frame));
    EXPECT_TRUE(Lists(frame, {231, 240, 335, 41}));
    EXPECT_EQ(At(frame, 231, 240), LightGray);
    EXPECT_EQ(Count(frame, 231, 565, Blue), 0);
    EXPECT_EQ(Count(frame, 231, 565, Magenta), 0);
    EXPECT_EQ(picture.Title(), "Korvena");
    EXPECT_FALSE(picture.Update(start + 3 * Second, frame));
}

// Four times a second: the bar is drawn again with the new count once a quarter second has
// passed, or at once with a new picture of the program; the window's wait ends when it is due.
TEST_F(WindowPicture, TheBarIsDrawnAgainEveryQuarterSecond) {
    progress::Begin(DoorArea(), 100 * Block);
    const uint64_t start = progress::Read().StartNanoseconds;
    machine::WindowPicture picture(true);
    machine::Frame frame;
    ASSERT_TRUE(picture.Update(start, frame));
    EXPECT_EQ(picture.WaitMilliseconds(start + Second / 2, 55), 55);
    EXPECT_EQ(picture.WaitMilliseconds(start + Second - 10'000'000, 55), 11);

    progress::Count(10 * Block);
    const uint64_t shown = start + Second + Second / 10;
    ASSERT_TRUE(picture.Update(shown, frame));
    EXPECT_EQ(picture.Title(), "Korvena - 10 %");
    EXPECT_EQ(picture.WaitMilliseconds(shown + Second / 10, 1000), 150);
    progress::Count(40 * Block);
    EXPECT_FALSE(picture.Update(shown + Second / 5, frame));
    ASSERT_TRUE(picture.Update(shown + Second / 4, frame));
    EXPECT_EQ(picture.Title(), "Korvena - 50 %");
    EXPECT_EQ(At(frame, 231 + 166, 240), Blue);
    EXPECT_EQ(At(frame, 231 + 168, 240), LightGray);

    progress::Count(25 * Block);
    PutPixel(10, 10, Red); // a new picture of the program: with the bar at once
    IdleWait();
    ASSERT_TRUE(picture.Update(shown + Second / 4 + 1, frame));
    EXPECT_EQ(At(frame, 10, 10), Red);
    EXPECT_EQ(At(frame, 231 + 250, 240), Blue);
    EXPECT_EQ(picture.Title(), "Korvena - 75 %");
}

// With the progress off (KORVENA_PROGRESS=off) the window shows the program's picture alone.
TEST_F(WindowPicture, OffShowsNoBar) {
    progress::Begin(DoorArea(), 100 * Block);
    progress::Count(50 * Block);
    const uint64_t start = progress::Read().StartNanoseconds;
    machine::WindowPicture picture(false);
    machine::Frame frame;
    ASSERT_TRUE(picture.Update(start + 2 * Second, frame));
    EXPECT_EQ(Count(frame, 231, 565, Blue), 0);
    EXPECT_FALSE(picture.Update(start + 3 * Second, frame));
    EXPECT_EQ(picture.Title(), "Korvena");
    EXPECT_EQ(picture.WaitMilliseconds(start + 3 * Second, 55), 55);
}

// An area partly off the picture (the door dragged past the edge) is cut to it; the part done is
// still measured on the whole area.
TEST(ProgressBar, AnAreaPartlyOffThePictureIsCutToIt) {
    std::vector<uint8_t> pixels(std::size_t(ScreenWidth) * ScreenHeight, Black);
    progress::Reading reading = Reading(1000, 500);
    reading.Where.Left = -100;
    reading.Where.Right = 99; // 200 wide: half done up to x -1
    reading.Where.Top = 470;
    reading.Where.Bottom = 489;
    const machine::PixelRect rect = machine::ProgressRect(reading.Where);
    EXPECT_EQ((std::vector<int>{rect.X, rect.Y, rect.Width, rect.Height}),
              (std::vector<int>{0, 470, 100, 10}));
    machine::DrawProgress(pixels.data(), reading, reading.StartNanoseconds + 2 * Second);
    EXPECT_EQ(pixels[470 * ScreenWidth + 0], LightGray);
    EXPECT_EQ(pixels[479 * ScreenWidth + 99], LightGray);
    EXPECT_EQ(pixels[469 * ScreenWidth + 0], Black);
    EXPECT_EQ(pixels[470 * ScreenWidth + 100], Black);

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
