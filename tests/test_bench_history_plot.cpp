// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The history plot: a made-up history drawn into a PNG and read back, checked at the points its
// header's geometry gives: the marks, the gap of a figure not measured, the dotted line of a
// changed device or file size and its label, the axes' labels, the background; and the histories
// that give no picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <png.h>
#include <string>
#include <unistd.h>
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

Area PanelArea(int k, int count) {
    const int columns = count == 1 ? 1 : 2;
    const int rows = (count + columns - 1) / columns;
    const int width = (632 - 6 * (columns - 1)) / columns;
    const int height = (432 - 6 * (rows - 1)) / rows;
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

void ExpectMeasuredMark(const Picture &picture, int x, int y, const std::string &where) {
    for (const auto &[dx, dy] : {std::pair{0, 0}, {-2, -2}, {2, -2}, {-2, 2}, {2, 2}})
        EXPECT_TRUE(picture.Is(x + dx, y + dy, Magenta))
            << where << " (" << x + dx << ", " << y + dy << ")";
    for (const auto &[dx, dy] : {std::pair{-3, -3}, {3, -3}, {-3, 3}, {3, 3}})
        EXPECT_FALSE(picture.Is(x + dx, y + dy, Magenta)) << where << ": the square is 5 pixels";
}

void ExpectDisturbedMark(const Picture &picture, int x, int y, const std::string &where) {
    for (const auto &[dx, dy] : {std::pair{0, 0}, {-3, -3}, {3, -3}, {-3, 3}, {3, 3}, {1, -1}})
        EXPECT_TRUE(picture.Is(x + dx, y + dy, Red))
            << where << " (" << x + dx << ", " << y + dy << ")";
    EXPECT_FALSE(picture.Is(x + 2, y, Red)) << where << ": a cross, not a square";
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
                   std::optional<int64_t> fileBytes, const std::vector<Figure> &figures) {
    HistoryEntry entry;
    entry.Time = std::move(time);
    entry.Program = "korvena-figures";
    entry.Test = "HDD";
    entry.Kind = "full";
    entry.Device = std::move(device);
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

    Picture Plot(const std::vector<HistoryEntry> &entries) {
        const std::string error = PlotHistory(entries, path);
        EXPECT_EQ(error, "");
        Picture picture = ReadPicture(path);
        EXPECT_EQ(picture.Width, 640u);
        EXPECT_EQ(picture.Height, 480u);
        return picture;
    }

    std::string path;
};

// Four runs over five days, given out of order: the third has no 64K Seq.R (the user stopped
// it), the second's write was disturbed, the fourth ran on another device. A run with a time
// that does not read, and a "NO test" row with a number, are left out: either would move
// every point below.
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

TEST_F(HistoryPlot, EachFigureIsAMarkAtItsTimeAndValue) {
    const Picture picture = Plot(MadeUpHistory());
    const int64_t t0 = Runs[0].Seconds, t1 = Runs[3].Seconds;
    for (int k = 0; k < 4; ++k) {
        const Area a = PanelArea(k, 4);
        for (const MadeUpRun &run : Runs) {
            const Figure &figure = run.Figures[k];
            if (!figure.BytesPerSecond)
                continue;
            const int x = XOf(a, run.Seconds, t0, t1),
                      y = YOf(a, *figure.BytesPerSecond, Panels[k].Top);
            const std::string where = std::string(Panels[k].Label) + " on " + run.Time;
            if (figure.Mark == FigureMark::Disturbed)
                ExpectDisturbedMark(picture, x, y, where);
            else
                ExpectMeasuredMark(picture, x, y, where);
        }
    }
}

TEST_F(HistoryPlot, NeighbouringFiguresAreJoinedAndAFigureNotMeasuredLeavesAGap) {
    const Picture picture = Plot(MadeUpHistory());
    const int64_t t0 = Runs[0].Seconds, t1 = Runs[3].Seconds;
    // 64K Seq.R of the third run: no mark and no line through its column, below the rows the
    // change labels may take.
    const Area a = PanelArea(0, 4);
    const int gap = XOf(a, Runs[2].Seconds, t0, t1);
    for (int x = gap - 2; x <= gap + 2; ++x)
        for (int y = a.PT + 31; y < a.PB; ++y)
            EXPECT_TRUE(!picture.Is(x, y, Magenta) && !picture.Is(x, y, Blue) &&
                        !picture.Is(x, y, Red))
                << "(" << x << ", " << y << ")";
    // Where there is a figure on both sides, the line between them is drawn: the middle of the
    // segment, between the second and third runs of 32K SeqR.
    const Area b = PanelArea(1, 4);
    const int x1 = XOf(b, Runs[1].Seconds, t0, t1), x2 = XOf(b, Runs[2].Seconds, t0, t1);
    const int y1 = YOf(b, 600000000, Panels[1].Top), y2 = YOf(b, 550000000, Panels[1].Top);
    const int xm = (x1 + x2) / 2;
    bool blue = false;
    for (int y = std::min(y1, y2) - 1; y <= std::max(y1, y2) + 1; ++y)
        blue = blue || picture.Is(xm, y, Blue);
    EXPECT_TRUE(blue) << "the line at x " << xm;
}

TEST_F(HistoryPlot, AChangedDeviceIsADottedLineWithItsNameInEveryPanel) {
    const Picture picture = Plot(MadeUpHistory());
    const int64_t t0 = Runs[0].Seconds, t1 = Runs[3].Seconds;
    for (int k = 0; k < 4; ++k) {
        const Area a = PanelArea(k, 4);
        const int x = XOf(a, Runs[3].Seconds, t0, t1);
        const int mark = YOf(a, *Runs[3].Figures[k].BytesPerSecond, Panels[k].Top);
        for (int y = a.PT; y < a.PB; ++y) {
            if (std::abs(y - mark) <= 3)
                continue;
            EXPECT_EQ(picture.Is(x, y, Red), (y - a.PT) % 2 == 0)
                << Panels[k].Label << " (" << x << ", " << y << ")";
        }
        // No other run changed anything: no dotted line at the first three.
        for (int i = 0; i < 3; ++i) {
            const int other = XOf(a, Runs[i].Seconds, t0, t1);
            const std::optional<int64_t> figure = Runs[i].Figures[k].BytesPerSecond;
            const int own = figure ? YOf(a, *figure, Panels[k].Top) : -100; // a cross is red
            int red = 0;
            for (int y = a.PT + 31; y < a.PB; ++y)
                red += std::abs(y - own) > 3 && picture.Is(other, y, Red);
            EXPECT_EQ(red, 0) << Panels[k].Label << " at " << Runs[i].Time;
        }
        // The new device's name does not fit on the right of the last run: it ends left of it.
        ExpectText(picture, DefaultFont, x - 2 - 8 * 9, a.PT + 2, "/dev/sdb1", Red, LightGray);
    }
}

TEST_F(HistoryPlot, AxesAndTitlesSayTheirValuesAndTimes) {
    const Picture picture = Plot(MadeUpHistory());
    for (int k = 0; k < 4; ++k) {
        const Area a = PanelArea(k, 4);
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

TEST_F(HistoryPlot, AwayFromWhatIsDrawnThePanelsAndTheScreenKeepTheirBackground) {
    const Picture picture = Plot(MadeUpHistory());
    const int64_t t0 = Runs[0].Seconds, t1 = Runs[3].Seconds;
    for (int k = 0; k < 4; ++k) {
        const Area a = PanelArea(k, 4);
        // Halfway between the first two runs: just above the x axis and just below the top, all
        // figures and labels being elsewhere there.
        const int x = (XOf(a, Runs[0].Seconds, t0, t1) + XOf(a, Runs[1].Seconds, t0, t1)) / 2;
        EXPECT_TRUE(picture.Is(x, a.PB - 1, LightGray)) << Panels[k].Label;
        EXPECT_TRUE(picture.Is(x + 1, a.PT + 5, LightGray)) << Panels[k].Label;
        EXPECT_TRUE(picture.Is(a.Left + 1, a.PB, LightGray)) << Panels[k].Label;
        EXPECT_TRUE(picture.Is(a.Left, a.Top + 40, Blue)) << Panels[k].Label << ": the frame";
        EXPECT_TRUE(picture.Is(a.Right - 1, a.Top + 14, Blue)) << Panels[k].Label << ": the strip";
    }
    // Between the panels and beside them, the screen.
    EXPECT_TRUE(picture.Is(319, 100, DarkGray));
    EXPECT_TRUE(picture.Is(100, 239, DarkGray));
    EXPECT_TRUE(picture.Is(2, 300, DarkGray));
    EXPECT_TRUE(picture.Is(637, 458, DarkGray));
}

// A figure no scale of 64 bits reaches (a broken history) still gives a picture: its mark at the
// top of the axis, which ends at 8 10^18.
TEST_F(HistoryPlot, AFigureBeyondEveryScaleIsDrawnAtTheTop) {
    const Picture picture =
        Plot({Entry("2026-12-01T00:00:00Z", "/dev/sda1", 1, {{"64K Seq.R", INT64_MAX, M}})});
    const Area a = PanelArea(0, 1);
    ExpectMeasuredMark(picture, (a.PL + 8 + a.PR - 8) / 2, a.PT, "the top");
    ExpectText(picture, DefaultFont, EndingAt(a.PL - 5, "8 EB/s"), a.PT - 3, "8 EB/s", Black,
               LightGray);
}

// A change between two runs of three: of the device, of the file size only, of nothing; in the
// middle run (its label on the right of the line) or in the last (on the left). One figure, so
// one panel over the whole screen.
// Twelve runs a minute apart, each on the other device than the one before: more labels than
// three rows hold. A label that finds no free row is left out, never written over another: the
// first change's label stays whole.
TEST_F(HistoryPlot, ChangesTooCloseForTheirLabelsKeepTheLabelsAlreadyThere) {
    std::vector<HistoryEntry> entries;
    for (int i = 0; i < 12; ++i) {
        const std::string minute = (i < 10 ? "0" : "") + std::to_string(i);
        entries.push_back(Entry("2026-12-01T12:" + minute + ":00Z",
                                i % 2 ? "/dev/sdb1" : "/dev/sda1", 6553500,
                                Hdd(100000000, 100000000, 100000000, 100000000)));
    }
    const Picture picture = Plot(entries);
    const int64_t t0 = December1 + Day / 2;
    for (int k = 0; k < 4; ++k) {
        const Area a = PanelArea(k, 4);
        const int x = XOf(a, t0 + 60, t0, t0 + 11 * 60);
        ExpectText(picture, DefaultFont, x + 3, a.PT + 2, "/dev/sdb1", Red, LightGray);
    }
}

struct ChangeCase {
    const char *Name;
    std::optional<std::string> Device;
    std::optional<int64_t> FileBytes;
    int At;            // the run that changed: 1 or 2
    const char *Label; // what the line says; null: no line
};

const ChangeCase ChangeCases[] = {
    {"DeviceInTheMiddle", "/dev/nvme0n1p2", 6553500, 1, "/dev/nvme0n1p2"},
    {"DeviceAtTheEnd", "/dev/nvme0n1p2", 6553500, 2, "/dev/nvme0n1p2"},
    {"FileSizeOnly", "/dev/sda1", 65535000, 1, "65.5 MB"},
    {"DeviceNoLongerKnown", std::nullopt, 6553500, 2, "unknown device"},
    {"Nothing", "/dev/sda1", 6553500, 1, nullptr},
};

class HistoryPlotChange : public HistoryPlot, public testing::WithParamInterface<ChangeCase> {};

TEST_P(HistoryPlotChange, TheLineAndItsLabelStandAtTheRunThatChanged) {
    const ChangeCase &c = GetParam();
    std::vector<HistoryEntry> entries;
    for (int i = 0; i < 3; ++i) {
        const bool changed = i >= c.At;
        entries.push_back(Entry("2026-12-0" + std::to_string(1 + i) + "T12:00:00Z",
                                changed ? c.Device : "/dev/sda1", changed ? c.FileBytes : 6553500,
                                {{"64K Seq.R", 100000000, M}}));
    }
    const Picture picture = Plot(entries);
    const Area a = PanelArea(0, 1);
    const int64_t t0 = December1 + Day / 2;
    const int x = XOf(a, t0 + c.At * Day, t0, t0 + 2 * Day);
    const int mark = YOf(a, 100000000, 120000000);
    int dotted = 0, between = 0, dots = 0;
    for (int y = a.PT; y < a.PB; ++y) {
        if (std::abs(y - mark) <= 3)
            continue;
        const bool dot = (y - a.PT) % 2 == 0;
        dots += dot;
        (dot ? dotted : between) += picture.Is(x, y, Red);
    }
    EXPECT_EQ(between, 0);
    EXPECT_EQ(dotted, c.Label ? dots : 0);
    if (!c.Label)
        return;
    const std::string label = c.Label;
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
