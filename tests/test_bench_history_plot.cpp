// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The history plot: a made-up history drawn into a PNG and read back, checked at the points its
// header's geometry gives: the marks, the gap of a figure not measured, the dotted line of a
// changed device or file size and its label, the axes' labels, the background; and the histories
// that give no picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <ostream>
#include <png.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

#include "bench/history_plot.h"
#include "graphics_test_support.h"

namespace {

namespace fs = std::filesystem;

struct Picture {
    uint32_t Width = 0, Height = 0;
    std::vector<uint8_t> Rgb;
    uint32_t At(int x, int y) const {
        const uint8_t *p = &Rgb[(std::size_t(y) * Width + std::size_t(x)) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    bool Is(int x, int y, uint16_t colour) const { return At(x, y) == PaletteRgb(uint8_t(colour)); }
};

Picture ReadPicture(const std::string &path) {
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    image.format = PNG_FORMAT_RGB;
    picture.Rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.Rgb.data(), 0, nullptr))
        return {};
    picture.Width = image.width;
    picture.Height = image.height;
    return picture;
}

// --- The header's geometry ------------------------------------------------------------------

struct Area {
    int Left, Top, Right, Bottom; // the panel
    int PL, PR, PT, PB;           // its plot area
};

// The legend's rows of drives: two entries a row, at most 8 drives and one entry for the rest.
int LegendRows(int drives) { return (std::min(drives, 8) + (drives > 8) + 1) / 2; }
int LegendTop(int drives) { return 460 - 10 * LegendRows(drives); }

Area PanelArea(int k, int count, int drives = 1) {
    const int columns = count == 1 ? 1 : 2;
    const int rows = (count + columns - 1) / columns;
    const int width = (632 - 6 * (columns - 1)) / columns;
    const int height = (LegendTop(drives) - 5 - 23 - 6 * (rows - 1)) / rows;
    Area a{};
    a.Left = 4 + (k % columns) * (width + 6);
    a.Top = 24 + (k / columns) * (height + 6);
    a.Right = a.Left + width - 1;
    a.Bottom = a.Top + height - 1;
    a.PL = a.Left + 72;
    a.PR = a.Right - 10;
    a.PT = a.Top + 24;
    a.PB = a.Bottom - 24;
    return a;
}

// The drives' colours, in the order of their first runs.
constexpr uint16_t DriveColours[] = {Blue,      Magenta, Green,        Brown,
                                     LightBlue, Cyan,    LightMagenta, White};

int64_t HalvesUp(int64_t numerator, int64_t denominator) {
    return (2 * numerator + denominator) / (2 * denominator);
}

int XOf(const Area &a, int64_t t, int64_t t0, int64_t t1) {
    const int xa = a.PL + 8, xb = a.PR - 8;
    if (t1 == t0)
        return (xa + xb) / 2;
    return xa + int(HalvesUp((t - t0) * (xb - xa), t1 - t0));
}

int YOf(const Area &a, int64_t figure, int64_t top) {
    return a.PB - int(HalvesUp(figure * (a.PB - a.PT), top));
}

// The text as the device draws it at (x, y) in ink, on paper, compared over the box (x - 1,
// y - 1) to (x + width, y + height): the plot's text is the program's own fonts, unscaled.
void ExpectText(const Picture &picture, uint16_t font, int x, int y, const std::string &text,
                uint16_t ink, uint16_t paper) {
    StartGraphicsMachine();
    SetTextStyle(font, HorizDir, 1);
    SetColor(White);
    OutTextXY(int16_t(x), int16_t(y), text);
    int wrong = 0;
    for (int row = y - 1; row <= y + TextHeight(text); ++row)
        for (int column = x - 1; column <= x + TextWidth(text); ++column) {
            const bool inked = FramebufferPixels()[row * ScreenWidth + column] == White;
            if (!picture.Is(column, row, inked ? ink : paper))
                ++wrong;
        }
    EXPECT_EQ(wrong, 0) << '"' << text << "\" at (" << x << ", " << y << ")";
}

int EndingAt(int right, const std::string &text) { return right + 1 - 8 * int(text.size()); }

void ExpectMeasuredMark(const Picture &picture, int x, int y, uint16_t colour,
                        const std::string &where) {
    for (const auto &[dx, dy] : {std::pair{0, 0}, {-2, -2}, {2, -2}, {-2, 2}, {2, 2}})
        EXPECT_TRUE(picture.Is(x + dx, y + dy, colour))
            << where << " (" << x + dx << ", " << y + dy << ")";
    for (const auto &[dx, dy] : {std::pair{-3, -3}, {3, -3}, {-3, 3}, {3, 3}})
        EXPECT_FALSE(picture.Is(x + dx, y + dy, colour)) << where << ": the square is 5 pixels";
}

void ExpectDisturbedMark(const Picture &picture, int x, int y, uint16_t colour,
                         const std::string &where) {
    for (const auto &[dx, dy] : {std::pair{0, 0}, {-3, -3}, {3, -3}, {-3, 3}, {3, 3}, {1, -1}})
        EXPECT_TRUE(picture.Is(x + dx, y + dy, colour))
            << where << " (" << x + dx << ", " << y + dy << ")"; // corners no square reaches
}

// Whether any pixel of the column x between rows top and bottom has the colour.
bool ColumnHas(const Picture &picture, int x, int top, int bottom, uint16_t colour) {
    for (int y = top; y <= bottom; ++y)
        if (picture.Is(x, y, colour))
            return true;
    return false;
}

// --- Histories ------------------------------------------------------------------------------

constexpr int64_t Day = 86400;
constexpr int64_t December1 = 1796083200; // 2026-12-01T00:00:00Z

struct Figure {
    const char *Label;
    std::optional<int64_t> BytesPerSecond;
    FigureMark Mark;
};

HistoryEntry Entry(std::string time, std::optional<std::string> device,
                   std::optional<int64_t> fileBytes, const std::vector<Figure> &figures,
                   std::optional<std::string> drive = "/data/k") {
    HistoryEntry entry;
    entry.Time = std::move(time);
    entry.Program = "korvena-figures";
    entry.Test = "HDD";
    entry.Kind = "full";
    entry.Device = std::move(device);
    entry.Drive = std::move(drive);
    entry.FileBytes = fileBytes;
    for (const Figure &figure : figures)
        entry.Figures.push_back({figure.Label, figure.BytesPerSecond, figure.Mark, 1.0});
    return entry;
}

constexpr FigureMark M = FigureMark::Measured;

std::vector<Figure> Hdd(std::optional<int64_t> seq64, int64_t seq32, int64_t write, int64_t rand,
                        FigureMark writeMark = M) {
    return {{"64K Seq.R", seq64, seq64 ? M : FigureMark::Stopped},
            {"32K SeqR", seq32, M},
            {"64K Write", write, writeMark},
            {"Rand. Read", rand, M}};
}

class HistoryPlot : public testing::Test {
protected:
    void SetUp() override {
        StartGraphicsMachine();
        path = testing::TempDir() + "/korvena_history_plot_" + std::to_string(getpid()) + ".png";
        fs::remove(path);
    }
    void TearDown() override { fs::remove(path); }

    Picture Plot(const std::vector<HistoryEntry> &entries, const std::string &choice = {}) {
        const std::string error = PlotHistory(entries, path, choice);
        EXPECT_EQ(error, "");
        Picture picture = ReadPicture(path);
        EXPECT_EQ(picture.Width, 640u);
        EXPECT_EQ(picture.Height, 480u);
        // KORVENA_PICTURES=DIR keeps each test's plot there, to be looked at.
        if (const char *directory = std::getenv("KORVENA_PICTURES")) {
            std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
            std::replace(name.begin(), name.end(), '/', '_');
            fs::copy_file(path, std::string(directory) + "/" + name + ".png",
                          fs::copy_options::overwrite_existing);
        }
        return picture;
    }

    std::string path;
};

// Four runs over five days, given out of order: the third has no 64K Seq.R (the user stopped
// it), the second's write was disturbed, the fourth ran on another device, a drive of its own.
// A run with a time that does not read, and a "NO test" row with a number, are left out: either
// would move every point below.
struct MadeUpRun {
    int64_t Seconds;
    const char *Time;
    const char *Device;
    std::vector<Figure> Figures;
};

const MadeUpRun Runs[] = {
    {December1, "2026-12-01T00:00:00Z", "/dev/sda1",
     Hdd(800000000, 500000000, 200000000, 40000000)},
    {December1 + Day, "2026-12-02T00:00:00Z", "/dev/sda1",
     Hdd(1000000000, 600000000, 300000000, 42000000, FigureMark::Disturbed)},
    {December1 + 3 * Day, "2026-12-04T00:00:00Z", "/dev/sda1",
     Hdd(std::nullopt, 550000000, 250000000, 41000000)},
    {December1 + 4 * Day, "2026-12-05T00:00:00Z", "/dev/sdb1",
     Hdd(600000000, 400000000, 260000000, 2000000)},
};

uint16_t ColourOf(const MadeUpRun &run) {
    return std::string_view(run.Device) == "/dev/sda1" ? DriveColours[0] : DriveColours[1];
}

struct PanelFacts {
    const char *Label;
    int64_t Top; // the header's rule: the smallest round value >= 1.1 times the largest figure
    std::vector<const char *> Ticks;
    const char *Last;
};

const PanelFacts Panels[] = {
    {"64K Seq.R",
     1200000000,
     {"0 B/s", "300 MB/s", "600 MB/s", "900 MB/s", "1.2 GB/s"},
     "last 600 MB/s"},
    {"32K SeqR",
     800000000,
     {"0 B/s", "200 MB/s", "400 MB/s", "600 MB/s", "800 MB/s"},
     "last 400 MB/s"},
    {"64K Write",
     400000000,
     {"0 B/s", "100 MB/s", "200 MB/s", "300 MB/s", "400 MB/s"},
     "last 260 MB/s"},
    {"Rand. Read",
     50000000,
     {"0 B/s", "10 MB/s", "20 MB/s", "30 MB/s", "40 MB/s", "50 MB/s"},
     "last 2 MB/s"},
};

std::vector<HistoryEntry> MadeUpHistory() {
    std::vector<HistoryEntry> entries;
    for (int i : {0, 2, 1, 3})
        entries.push_back(Entry(Runs[i].Time, Runs[i].Device, 6553500, Runs[i].Figures));
    std::vector<Figure> withNoTest = Runs[0].Figures;
    withNoTest.insert(withNoTest.begin() + 1, {"NO test", 900000000, M});
    entries[0].Figures.clear();
    for (const Figure &figure : withNoTest)
        entries[0].Figures.push_back({figure.Label, figure.BytesPerSecond, figure.Mark, 1.0});
    entries.insert(entries.begin() + 2, Entry("2026-12-03 00:00:00", "/dev/sdc1", 6553500,
                                              Hdd(9000000000, 9000000000, 9000000000, 9000000000)));
    return entries;
}

TEST_F(HistoryPlot, EachFigureIsAMarkAtItsTimeAndValueInItsDrivesColour) {
    const Picture picture = Plot(MadeUpHistory());
    const int64_t t0 = Runs[0].Seconds, t1 = Runs[3].Seconds;
    for (int k = 0; k < 4; ++k) {
        const Area a = PanelArea(k, 4, 2);
        for (const MadeUpRun &run : Runs) {
            const Figure &figure = run.Figures[k];
            if (!figure.BytesPerSecond)
                continue;
            const int x = XOf(a, run.Seconds, t0, t1),
                      y = YOf(a, *figure.BytesPerSecond, Panels[k].Top);
            const std::string where = std::string(Panels[k].Label) + " on " + run.Time;
            if (figure.Mark == FigureMark::Disturbed)
                ExpectDisturbedMark(picture, x, y, ColourOf(run), where);
            else
                ExpectMeasuredMark(picture, x, y, ColourOf(run), where);
            // The run's tick below the axis, in its drive's colour.
            EXPECT_TRUE(picture.Is(x, a.PB + 2, ColourOf(run))) << where;
        }
    }
}

TEST_F(HistoryPlot, NeighbouringFiguresAreJoinedAndAFigureNotMeasuredLeavesAGap) {
    const Picture picture = Plot(MadeUpHistory());
    const int64_t t0 = Runs[0].Seconds, t1 = Runs[3].Seconds;
    // 64K Seq.R of the third run: no mark and no line through its column, below the rows the
    // change labels may take.
    const Area a = PanelArea(0, 4, 2);
    const int gap = XOf(a, Runs[2].Seconds, t0, t1);
    for (int x = gap - 2; x <= gap + 2; ++x)
        for (int y = a.PT + 31; y < a.PB; ++y)
            EXPECT_TRUE(!picture.Is(x, y, Magenta) && !picture.Is(x, y, Blue) &&
                        !picture.Is(x, y, Red))
                << "(" << x << ", " << y << ")";
    // Where there is a figure on both sides, the line between them is drawn: the middle of the
    // segment, between the second and third runs of 32K SeqR.
    const Area b = PanelArea(1, 4, 2);
    const int x1 = XOf(b, Runs[1].Seconds, t0, t1), x2 = XOf(b, Runs[2].Seconds, t0, t1);
    const int y1 = YOf(b, 600000000, Panels[1].Top), y2 = YOf(b, 550000000, Panels[1].Top);
    EXPECT_TRUE(ColumnHas(picture, (x1 + x2) / 2, std::min(y1, y2) - 1, std::max(y1, y2) + 1,
                          DriveColours[0]))
        << "the line at x " << (x1 + x2) / 2;
    // The third and fourth runs are two drives' runs: nothing joins them.
    const int x3 = XOf(b, Runs[3].Seconds, t0, t1);
    const int y3 = YOf(b, 400000000, Panels[1].Top);
    for (const uint16_t colour : {DriveColours[0], DriveColours[1]})
        EXPECT_FALSE(ColumnHas(picture, (x2 + x3) / 2, std::min(y2, y3), std::max(y2, y3), colour))
            << "a line between two drives' runs";
}

// Two drives measured in turn (two folders of one disk, each a drive of its own) and a third on
// another disk: each its own line in its own colour, joining its runs across the others', and
// each its legend entry; a plot of one drive's runs has the first colour and one entry.
TEST_F(HistoryPlot, EachDriveIsALineOfItsOwnColourWithALegendEntry) {
    struct DriveRuns {
        const char *Device, *Directory, *Name;
        int64_t Figure;
    };
    const DriveRuns drives[] = {{"/dev/sda1", "/data/a", "/dev/sda1 /data/a, 6.55 MB", 800000000},
                                {"/dev/sda1", "/data/b", "/dev/sda1 /data/b, 6.55 MB", 200000000},
                                {"/dev/sdb1", "/data/a", "/dev/sdb1 /data/a, 6.55 MB", 500000000}};
    std::vector<HistoryEntry> entries;
    for (int i = 0; i < 9; ++i) {
        const DriveRuns &d = drives[i % 3];
        entries.push_back(Entry("2026-12-0" + std::to_string(1 + i) + "T12:00:00Z", d.Device,
                                6553500, {{"64K Seq.R", d.Figure, M}}, d.Directory));
    }
    const Picture picture = Plot(entries);
    const Area a = PanelArea(0, 1, 3);
    const int64_t t0 = December1 + Day / 2, t1 = t0 + 8 * Day;
    const int64_t top = 1000000000;
    for (int d = 0; d < 3; ++d) {
        SCOPED_TRACE(drives[d].Name);
        // Halfway between its runs on days d + 1 and d + 4: its line, at its figure's row.
        const int x = (XOf(a, t0 + d * Day, t0, t1) + XOf(a, t0 + (d + 3) * Day, t0, t1)) / 2;
        const int y = YOf(a, drives[d].Figure, top);
        EXPECT_TRUE(picture.Is(x, y, DriveColours[d])) << "(" << x << ", " << y << ")";
        // In that column each drive's colour only on its own row: no line from one drive's
        // run to another's.
        for (int py = a.PT; py < a.PB; ++py)
            for (int other = 0; other < 3; ++other) {
                if (picture.Is(x, py, DriveColours[other])) {
                    EXPECT_LE(std::abs(py - YOf(a, drives[other].Figure, top)), 1)
                        << "drive " << other << "'s colour at (" << x << ", " << py << ")";
                }
            }
        const int left = 10 + 314 * (d % 2), row = LegendTop(3) + 18 + 10 * (d / 2);
        EXPECT_TRUE(picture.Is(left + 1, row, DriveColours[d])) << "the legend's sample line";
        ExpectMeasuredMark(picture, left + 8, row, DriveColours[d], "the legend's sample mark");
        ExpectText(picture, DefaultFont, left + 24, row - 3, drives[d].Name, Black, LightGray);
    }
    // No dotted line: a drive coming in is no change.
    int red = 0;
    for (int x = a.PL + 1; x <= a.PR; ++x)
        red += picture.Is(x, a.PT + 40, Red);
    EXPECT_EQ(red, 0);

    // Ten drives: eight colours, and the last two together as one DarkGray entry.
    entries.clear();
    for (int i = 0; i < 10; ++i)
        entries.push_back(
            Entry("2026-12-" + std::string(i < 9 ? "0" : "") + std::to_string(1 + i) + "T00:00:00Z",
                  "/dev/sd" + std::string(1, char('a' + i)), 6553500, {{"64K Seq.R", 100000000, M}},
                  std::nullopt));
    const Picture ten = Plot(entries);
    ASSERT_EQ(LegendRows(10), 5);
    const int row = LegendTop(10) + 18 + 40;
    ExpectText(ten, DefaultFont, 10 + 24, row - 3, "2 other drives", Black, LightGray);
    EXPECT_TRUE(ten.Is(10 + 1, row, DarkGray));
    ExpectText(ten, DefaultFont, 324 + 24, row - 13, "/dev/sdh, 6.55 MB", Black, LightGray);
    EXPECT_TRUE(ten.Is(324 + 1, row - 10, White));
}

TEST_F(HistoryPlot, AxesAndTitlesSayTheirValuesTimesAndTheChoice) {
    const Picture picture = Plot(MadeUpHistory(), "test HDD, device /dev/sd?1");
    const int64_t t0 = Runs[0].Seconds, t1 = Runs[3].Seconds;
    const std::string title = "figures against time of 4 runs: test HDD, device /dev/sd?1";
    ExpectText(picture, DefaultFont, EndingAt(634, title), 6, title, White, Blue);
    for (int k = 0; k < 4; ++k) {
        const Area a = PanelArea(k, 4, 2);
        const PanelFacts &panel = Panels[k];
        const int steps = int(panel.Ticks.size()) - 1;
        for (int step = 0; step <= steps; ++step) {
            const int y = YOf(a, panel.Top * step / steps, panel.Top);
            ExpectText(picture, DefaultFont, EndingAt(a.PL - 5, panel.Ticks[step]), y - 3,
                       panel.Ticks[step], Black, LightGray);
            EXPECT_TRUE(picture.Is(a.PL - 2, y, Black)) << panel.Label << " tick " << step;
        }
        ExpectText(picture, DefaultFont, a.PL, a.PB + 6, "2026-12-01", Black, LightGray);
        ExpectText(picture, DefaultFont, a.PL, a.PB + 15, "00:00", Black, LightGray);
        ExpectText(picture, DefaultFont, EndingAt(a.PR, "2026-12-05"), a.PB + 6, "2026-12-05",
                   Black, LightGray);
        // Four days over 214 pixels: a tick a day, the middle one's label clear of the ends'.
        for (int day = 2; day <= 4; ++day)
            EXPECT_TRUE(picture.Is(XOf(a, December1 + (day - 1) * Day, t0, t1), a.PB - 2, Black))
                << panel.Label << " day " << day;
        ExpectText(picture, DefaultFont, XOf(a, December1 + 2 * Day, t0, t1) - 20, a.PB + 15,
                   "12-03", Black, LightGray);
        ExpectText(picture, DefaultFont, EndingAt(a.Right - 5, panel.Last), a.Top + 4, panel.Last,
                   White, Blue);
        // The title in the stroked font on the strip.
        StartGraphicsMachine();
        SetTextStyle(SansSerifFont, HorizDir, 1);
        const int titleWidth = TextWidth(panel.Label);
        int yellow = 0;
        for (int y = a.Top + 1; y <= a.Top + 14; ++y)
            for (int x = a.Left + 5; x <= a.Left + 5 + titleWidth; ++x)
                yellow += picture.Is(x, y, Yellow);
        EXPECT_GT(yellow, 20) << panel.Label;
        for (int x = a.PL; x <= a.PR; ++x)
            EXPECT_TRUE(picture.Is(x, a.PB, Black)) << "x axis at " << x;
        for (int y = a.PT; y <= a.PB; ++y)
            EXPECT_TRUE(picture.Is(a.PL, y, Black)) << "y axis at " << y;
    }
}

// The time axis of one panel over the whole width (XA 84 to XB 617) from t0 to t1: its ticks
// at the first step whose labels stand apart, each labelled where it stays clear of the ends'.
struct TimeCase {
    const char *Name;
    const char *First, *Last;         // the two runs' times
    std::vector<const char *> Ticks;  // the ticks between them, in the history's time format
    std::vector<const char *> Shown;  // the labels shown on the time row, one for each of Ticks
    const char *FirstTime, *LastTime; // the ends' times
    std::vector<std::pair<int, const char *>> Dates; // a tick's date on the date row
};

const TimeCase TimeCases[] = {
    // 10 s apart would be 59 pixels, under a time's 64 and the gap's 8.
    {"Seconds",
     "2026-12-01T12:00:00Z",
     "2026-12-01T12:01:30Z",
     {"2026-12-01T12:00:15Z", "2026-12-01T12:00:30Z", "2026-12-01T12:00:45Z",
      "2026-12-01T12:01:00Z", "2026-12-01T12:01:15Z"},
     {"", "12:00:30", "12:00:45", "12:01:00", ""},
     "12:00:00",
     "12:01:30",
     {}},
    // Half-hours would be 36 pixels apart; across midnight, its date.
    {"Hours",
     "2026-12-01T22:10:00Z",
     "2026-12-02T05:30:00Z",
     {"2026-12-01T23:00:00Z", "2026-12-02T00:00:00Z", "2026-12-02T01:00:00Z",
      "2026-12-02T02:00:00Z", "2026-12-02T03:00:00Z", "2026-12-02T04:00:00Z",
      "2026-12-02T05:00:00Z"},
     {"23:00", "00:00", "01:00", "02:00", "03:00", "04:00", ""},
     "22:10",
     "05:30",
     {{1, "12-02"}}},
    // A day would be 37 pixels; two days count from the epoch's, even days.
    {"Days",
     "2026-12-01T06:00:00Z",
     "2026-12-15T18:00:00Z",
     {"2026-12-03T00:00:00Z", "2026-12-05T00:00:00Z", "2026-12-07T00:00:00Z",
      "2026-12-09T00:00:00Z", "2026-12-11T00:00:00Z", "2026-12-13T00:00:00Z",
      "2026-12-15T00:00:00Z"},
     {"12-03", "12-05", "12-07", "12-09", "12-11", "12-13", ""},
     "06:00",
     "18:00",
     {}},
    // A month would be 39 pixels, under "2026-03" and the gap.
    {"Months",
     "2026-01-20T00:00:00Z",
     "2027-03-10T00:00:00Z",
     {"2026-03-01T00:00:00Z", "2026-05-01T00:00:00Z", "2026-07-01T00:00:00Z",
      "2026-09-01T00:00:00Z", "2026-11-01T00:00:00Z", "2027-01-01T00:00:00Z",
      "2027-03-01T00:00:00Z"},
     {"", "2026-05", "2026-07", "2026-09", "2026-11", "2027-01", ""},
     "00:00",
     "00:00",
     {}},
    {"Years",
     "2020-06-01T00:00:00Z",
     "2041-06-01T00:00:00Z",
     {"2022-01-01T00:00:00Z", "2024-01-01T00:00:00Z", "2026-01-01T00:00:00Z",
      "2028-01-01T00:00:00Z", "2030-01-01T00:00:00Z", "2032-01-01T00:00:00Z",
      "2034-01-01T00:00:00Z", "2036-01-01T00:00:00Z", "2038-01-01T00:00:00Z",
      "2040-01-01T00:00:00Z"},
     {"", "2024", "2026", "2028", "2030", "2032", "2034", "2036", "2038", ""},
     "00:00",
     "00:00",
     {}},
};

void PrintTo(const TimeCase &c, std::ostream *out) { *out << c.Name; }

class HistoryPlotTimes : public HistoryPlot, public testing::WithParamInterface<TimeCase> {};

int64_t SecondsOfTime(const std::string &time) {
    std::tm t{};
    strptime(time.c_str(), "%Y-%m-%dT%H:%M:%SZ", &t);
    return int64_t(timegm(&t));
}

TEST_P(HistoryPlotTimes, TicksStandAtAStepThatFitsAndTheirLabelsNeverMeet) {
    const TimeCase &c = GetParam();
    const Picture picture = Plot({Entry(c.First, "/dev/sda1", 1, {{"64K Seq.R", 100000000, M}}),
                                  Entry(c.Last, "/dev/sda1", 1, {{"64K Seq.R", 100000000, M}})});
    const Area a = PanelArea(0, 1);
    const int64_t t0 = SecondsOfTime(c.First), t1 = SecondsOfTime(c.Last);
    std::vector<int> xs;
    for (const char *tick : c.Ticks)
        xs.push_back(XOf(a, SecondsOfTime(tick), t0, t1));
    // Along the row of the ticks, above the axis: exactly the ticks, no other step's.
    for (int x = a.PL + 1; x <= a.PR; ++x) {
        const bool tick = std::find(xs.begin(), xs.end(), x) != xs.end();
        EXPECT_EQ(picture.Is(x, a.PB - 2, Black), tick) << "x " << x;
    }
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const std::string label = c.Shown[i];
        if (!label.empty()) {
            ExpectText(picture, DefaultFont, xs[i] - 4 * int(label.size()), a.PB + 15, label, Black,
                       LightGray);
            continue;
        }
        // Left out: only the end's label in the row there, nothing written over it.
        const std::string end = i == 0 ? c.FirstTime : c.LastTime;
        ExpectText(picture, DefaultFont, i == 0 ? a.PL : EndingAt(a.PR, end), a.PB + 15, end, Black,
                   LightGray);
    }
    ExpectText(picture, DefaultFont, a.PL, a.PB + 15, c.FirstTime, Black, LightGray);
    ExpectText(picture, DefaultFont, EndingAt(a.PR, c.LastTime), a.PB + 15, c.LastTime, Black,
               LightGray);
    for (const auto &[tick, date] : c.Dates)
        ExpectText(picture, DefaultFont, xs[std::size_t(tick)] - 20, a.PB + 6, date, Black,
                   LightGray);
}

INSTANTIATE_TEST_SUITE_P(Ranges, HistoryPlotTimes, testing::ValuesIn(TimeCases),
                         [](const testing::TestParamInfo<TimeCase> &info) {
                             return std::string(info.param.Name);
                         });

TEST_F(HistoryPlot, AwayFromWhatIsDrawnThePanelsAndTheScreenKeepTheirBackground) {
    const Picture picture = Plot(MadeUpHistory());
    const int64_t t0 = Runs[0].Seconds, t1 = Runs[3].Seconds;
    for (int k = 0; k < 4; ++k) {
        const Area a = PanelArea(k, 4, 2);
        // Halfway between the first two runs: just above the x axis and just below the top, all
        // figures and labels being elsewhere there.
        const int x = (XOf(a, Runs[0].Seconds, t0, t1) + XOf(a, Runs[1].Seconds, t0, t1)) / 2;
        EXPECT_TRUE(picture.Is(x, a.PB - 1, LightGray)) << Panels[k].Label;
        EXPECT_TRUE(picture.Is(x + 1, a.PT + 5, LightGray)) << Panels[k].Label;
        EXPECT_TRUE(picture.Is(a.Left + 1, a.PB, LightGray)) << Panels[k].Label;
        EXPECT_TRUE(picture.Is(a.Left, a.Top + 40, Blue)) << Panels[k].Label << ": the frame";
        EXPECT_TRUE(picture.Is(a.Right - 1, a.Top + 14, Blue)) << Panels[k].Label << ": the strip";
    }
    // Between the panels and beside them, and between them and the legend, the screen.
    EXPECT_TRUE(picture.Is(319, 100, DarkGray));
    EXPECT_TRUE(picture.Is(100, 234, DarkGray));
    EXPECT_TRUE(picture.Is(2, 300, DarkGray));
    EXPECT_TRUE(picture.Is(300, LegendTop(2) - 2, DarkGray));
    EXPECT_TRUE(picture.Is(637, 458, DarkGray));
    EXPECT_TRUE(picture.Is(4, LegendTop(2), Blue)) << "the legend's frame";
}

// A figure no scale of 64 bits reaches (a broken history) still gives a picture: its mark at the
// top of the axis, which ends at 8 10^18.
TEST_F(HistoryPlot, AFigureBeyondEveryScaleIsDrawnAtTheTop) {
    const Picture picture =
        Plot({Entry("2026-12-01T00:00:00Z", "/dev/sda1", 1, {{"64K Seq.R", INT64_MAX, M}})});
    const Area a = PanelArea(0, 1);
    ExpectMeasuredMark(picture, (a.PL + 8 + a.PR - 8) / 2, a.PT, DriveColours[0], "the top");
    ExpectText(picture, DefaultFont, EndingAt(a.PL - 5, "8 EB/s"), a.PT - 3, "8 EB/s", Black,
               LightGray);
}

// Twelve runs a minute apart, each with the other file size than the one before: more labels
// than three rows hold. A label that finds no free row is left out, never written over another:
// the first change's label stays whole.
TEST_F(HistoryPlot, ChangesTooCloseForTheirLabelsKeepTheLabelsAlreadyThere) {
    std::vector<HistoryEntry> entries;
    for (int i = 0; i < 12; ++i) {
        const std::string minute = (i < 10 ? "0" : "") + std::to_string(i);
        entries.push_back(Entry("2026-12-01T12:" + minute + ":00Z", "/dev/sda1",
                                i % 2 ? 65535000 : 6553500,
                                Hdd(100000000, 100000000, 100000000, 100000000)));
    }
    const Picture picture = Plot(entries);
    const int64_t t0 = December1 + Day / 2;
    for (int k = 0; k < 4; ++k) {
        const Area a = PanelArea(k, 4);
        const int x = XOf(a, t0 + 60, t0, t0 + 11 * 60);
        ExpectText(picture, DefaultFont, x + 3, a.PT + 2, "65.5 MB", Red, LightGray);
    }
}

// Three runs, the second and third with the drive and file size given; a change of a drive's
// file size is a dotted line with the new size in the middle run (its label on the right of the
// line) or in the last (on the left). Another drive, whatever its size, is no change; neither
// is a size that is its drive's from before. One figure, so one panel over the whole screen.
struct ChangeCase {
    const char *Name;
    const char *Devices[3];
    std::optional<int64_t> FileBytes[3];
    int At;            // the run that changed
    const char *Label; // what the line says; null: no line
};

const ChangeCase ChangeCases[] = {
    {"SizeInTheMiddle",
     {"/dev/sda1", "/dev/sda1", "/dev/sda1"},
     {6553500, 65535000, 65535000},
     1,
     "65.5 MB"},
    {"SizeAtTheEnd",
     {"/dev/sda1", "/dev/sda1", "/dev/sda1"},
     {6553500, 6553500, 1572864000},
     2,
     "1.57 GB"},
    {"SizeNoLongerKnown",
     {"/dev/sda1", "/dev/sda1", "/dev/sda1"},
     {6553500, 6553500, std::nullopt},
     2,
     "unknown size"},
    {"AnotherDrive",
     {"/dev/sda1", "/dev/nvme0n1p2", "/dev/nvme0n1p2"},
     {6553500, 65535000, 65535000},
     1,
     nullptr},
    {"BackToItsDrivesSize",
     {"/dev/sda1", "/dev/sdb1", "/dev/sda1"},
     {6553500, 65535000, 6553500},
     2,
     nullptr},
    {"Nothing", {"/dev/sda1", "/dev/sda1", "/dev/sda1"}, {6553500, 6553500, 6553500}, 1, nullptr},
};

void PrintTo(const ChangeCase &c, std::ostream *out) { *out << c.Name; }

class HistoryPlotChange : public HistoryPlot, public testing::WithParamInterface<ChangeCase> {};

TEST_P(HistoryPlotChange, TheLineAndItsLabelStandAtTheRunThatChanged) {
    const ChangeCase &c = GetParam();
    std::vector<HistoryEntry> entries;
    for (int i = 0; i < 3; ++i)
        entries.push_back(Entry("2026-12-0" + std::to_string(1 + i) + "T12:00:00Z", c.Devices[i],
                                c.FileBytes[i], {{"64K Seq.R", 100000000, M}}));
    const Picture picture = Plot(entries);
    const int drives = std::string_view(c.Devices[1]) == c.Devices[0] &&
                               std::string_view(c.Devices[2]) == c.Devices[0]
                           ? 1
                           : 2;
    const Area a = PanelArea(0, 1, drives);
    const int64_t t0 = December1 + Day / 2;
    const int mark = YOf(a, 100000000, 120000000);
    for (int run = 1; run <= 2; ++run) {
        const int x = XOf(a, t0 + run * Day, t0, t0 + 2 * Day);
        int dotted = 0, between = 0, dots = 0;
        for (int y = a.PT; y < a.PB; ++y) {
            if (std::abs(y - mark) <= 3)
                continue;
            const bool dot = (y - a.PT) % 2 == 0;
            dots += dot;
            (dot ? dotted : between) += picture.Is(x, y, Red);
        }
        EXPECT_EQ(between, 0) << "run " << run;
        EXPECT_EQ(dotted, c.Label && run == c.At ? dots : 0) << "run " << run;
    }
    if (!c.Label)
        return;
    const std::string label = c.Label;
    const int x = XOf(a, t0 + c.At * Day, t0, t0 + 2 * Day);
    const int left = c.At == 1 ? x + 3 : x - 2 - 8 * int(label.size());
    ExpectText(picture, DefaultFont, left, a.PT + 2, label, Red, LightGray);
}

INSTANTIATE_TEST_SUITE_P(Cases, HistoryPlotChange, testing::ValuesIn(ChangeCases),
                         [](const testing::TestParamInfo<ChangeCase> &info) {
                             return std::string(info.param.Name);
                         });

// Histories that give no picture: an error text and no file.
struct NothingCase {
    const char *Name;
    std::vector<HistoryEntry> Entries;
};

const NothingCase NothingCases[] = {
    {"Empty", {}},
    {"NoTimeReads",
     {Entry("2026-12-01", "/dev/sda1", 1, Hdd(1, 1, 1, 1)),
      Entry("2026-13-01T00:00:00Z", "/dev/sda1", 1, Hdd(1, 1, 1, 1)),
      Entry("2026-02-29T00:00:00Z", "/dev/sda1", 1, Hdd(1, 1, 1, 1)),
      Entry("2026-12-01T00:00:00+01:00", "/dev/sda1", 1, Hdd(1, 1, 1, 1))}},
    {"NoFigureRows",
     {Entry("2026-12-01T00:00:00Z", "/dev/sda1", 1, {}),
      Entry("2026-12-02T00:00:00Z", "/dev/sda1", 1,
            {{"No test", std::nullopt, FigureMark::NotTested}})}},
};

class HistoryPlotNothing : public HistoryPlot, public testing::WithParamInterface<NothingCase> {};

TEST_P(HistoryPlotNothing, GivesAnErrorAndNoFile) {
    EXPECT_NE(PlotHistory(GetParam().Entries, path), "");
    EXPECT_FALSE(fs::exists(path));
}

INSTANTIATE_TEST_SUITE_P(Cases, HistoryPlotNothing, testing::ValuesIn(NothingCases),
                         [](const testing::TestParamInfo<NothingCase> &info) {
                             return std::string(info.param.Name);
                         });

TEST_F(HistoryPlot, APlaceThatCannotBeWrittenGivesAnErrorNamingIt) {
    const std::string directory = testing::TempDir() + "/korvena_history_plot_no_such_directory";
    fs::remove_all(directory);
    for (const std::string &place : {directory + "/plot.png", testing::TempDir()}) {
        testing::internal::CaptureStderr();
        const std::string error = PlotHistory(MadeUpHistory(), place);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(error.find(place), std::string::npos) << error;
        EXPECT_NE(said, "") << "the writer says why";
    }
    EXPECT_FALSE(fs::exists(directory));
}

} // namespace

namespace {

// The device tests' runs plot their eight figures, each a panel with its label, in the order of
// the figures, four rows of two; each run's figure a mark at its time and value.
constexpr const char *DeviceLabels[] = {"SEQ1M Q8T1 Read",  "SEQ1M Q8T1 Write", "SEQ1M Q1T1 Read",
                                        "SEQ1M Q1T1 Write", "RND4K Q32T1 Read", "RND4K Q32T1 Write",
                                        "RND4K Q1T1 Read",  "RND4K Q1T1 Write"};

// Panel k's figures of the three runs: 600, 1000 and 800 in units of 10^(6 - k / 2) bytes a second,
// so that its Top is 1.2 10^(9 - k / 2).
int64_t DeviceFigure(int k, int run) {
    constexpr int64_t Mantissas[] = {600, 1000, 800};
    int64_t unit = 1'000'000;
    for (int i = 0; i < k / 2; ++i)
        unit /= 10;
    return Mantissas[run] * unit;
}

// The panel's title strip, (left, top + 1) to (left + 5 + the label's width, top + 15): Yellow
// exactly where the stroked font inks the label drawn at (left + 5, top + 1).
void ExpectStripTitle(const Picture &picture, const Area &a, const std::string &label) {
    StartGraphicsMachine();
    SetTextStyle(SansSerifFont, HorizDir, 1);
    SetColor(White);
    OutTextXY(int16_t(a.Left + 5), int16_t(a.Top + 1), label);
    int wrong = 0, inked = 0;
    for (int y = a.Top + 1; y <= a.Top + 15; ++y)
        for (int x = a.Left + 1; x <= a.Left + 5 + TextWidth(label); ++x) {
            const bool ink = FramebufferPixels()[y * ScreenWidth + x] == White;
            inked += ink;
            wrong += picture.Is(x, y, Yellow) != ink;
        }
    EXPECT_GT(inked, 20) << label;
    EXPECT_EQ(wrong, 0) << label;
}

TEST_F(HistoryPlot, DeviceRunsPlotTheirEightFiguresInPanelsOfTheirLabels) {
    std::vector<HistoryEntry> entries;
    const char *times[] = {"2026-12-01T00:00:00Z", "2026-12-02T00:00:00Z", "2026-12-04T00:00:00Z"};
    for (int run = 0; run < 3; ++run) {
        std::vector<Figure> figures;
        for (int k = 0; k < 8; ++k)
            figures.push_back({DeviceLabels[k], DeviceFigure(k, run), M});
        HistoryEntry entry = Entry(times[run], "/dev/sda1", 1 << 30, figures);
        entry.Test = "DEVICE";
        entries.push_back(entry);
    }
    const Picture picture = Plot(entries, "device runs");
    const int64_t t0 = December1, t1 = December1 + 3 * Day;
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(DeviceLabels[k]);
        const Area a = PanelArea(k, 8);
        EXPECT_TRUE(picture.Is(a.Left, a.Bottom, Blue)) << "the frame's corner";
        EXPECT_TRUE(picture.Is(a.Right, (a.Top + a.Bottom) / 2, Blue)) << "the frame's side";
        ExpectStripTitle(picture, a, DeviceLabels[k]);
        int64_t top = 1'200'000'000;
        for (int i = 0; i < k / 2; ++i)
            top /= 10;
        for (int run = 0; run < 3; ++run) {
            const int64_t t = December1 + (run == 2 ? 3 : run) * Day;
            ExpectMeasuredMark(picture, XOf(a, t, t0, t1), YOf(a, DeviceFigure(k, run), top),
                               DriveColours[0], std::string(times[run]));
        }
    }
    // Nothing below the fourth row of panels but the legend.
    const Area last = PanelArea(7, 8);
    EXPECT_EQ(last.Bottom, LegendTop(1) - 5);
}

} // namespace
