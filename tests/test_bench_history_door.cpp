// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The history door: the runs of a drive door's device from a made-up history in a private state
// directory, newest first, each its bar; R in a drive door opens it over the main screen, Space
// leaves it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "appstate/app_state.h"
#include "bench/device/device_tests.h"
#include "bench/history.h"
#include "bench/history_door.h"
#include "drive_test_support.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/png.h"
#include "platform/machine/script.h"
#include "platform/runtime/drives/drives.h"
#include "shell/doors.h"
#include "shell/main_screen.h"
#include "shell/pointer.h"
#include "shell_test_support.h"

namespace {

using namespace shell_test;

namespace fs = std::filesystem;

const PointColour ResultsTitle{300, 110, Blue, "the results door's title strip"};
const PointColour ResultsBody{300, 390, LightGray, "the results door's body"};

// Whether text in the 8 x 8 font, drawn alone in colour over background at (x, y), inks exactly
// the pixels of that colour the screen has in its box. The screen is left as it was.
bool TextShown(int16_t x, int16_t y, const std::string &text, uint8_t colour, uint8_t background) {
    const std::vector<uint8_t> before = Screen();
    const int16_t right = int16_t(x + 8 * text.size() - 1), bottom = int16_t(y + 7);
    SetFillStyle(SolidFill, background);
    ::Bar(x, y, right, bottom);
    SetTextStyle(DefaultFont, HorizDir, 1);
    SetColor(colour);
    OutTextXY(x, y, text);
    bool same = true;
    for (int16_t cy = y; cy <= bottom; ++cy)
        for (int16_t cx = x; cx <= right; ++cx) {
            const uint8_t was = before[cy * ScreenWidth + cx];
            same = same && ((Pixel(cx, cy) == colour) == (was == colour));
            PutPixel(cx, cy, was);
        }
    return same;
}

// The door's rows: row k's top, and its bar from x 210, 380 pixels for the largest figure (an
// empty row's bar from 190 to 210).
constexpr int16_t RowTop(int k) { return int16_t(150 + 22 * k); }
constexpr int16_t BarProbeY(int k) { return int16_t(RowTop(k) + 14); } // below the bar's text

// Each test's rows as its results door labels them.
const std::vector<std::string> &LabelsOfTest(const std::string &test) {
    static const std::vector<std::string> Hdd = {"64K Seq.R", "32K SeqR", "64K Write",
                                                 "Rand. Read"},
                                          Fdd = {"1K Seq.Read", "NO test", "1K Seq.Write",
                                                 "Rand. Read"},
                                          Cd = {"Seq.Read", "No test", "No test", "Rand. Read"};
    return test == "FDD" ? Fdd : test == "CD" ? Cd : Hdd;
}

// A made-up run on day (1 to 31) of December 2026, at 0D:3M with D = day % 10 and M = day % 6.
HistoryEntry MadeUpRun(int day, std::optional<std::string> device, std::optional<std::string> drive,
                       const char *kind, FigureMark mark, int64_t figure,
                       const std::string &test = "HDD") {
    HistoryEntry entry;
    entry.Time = "2026-12-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "T0" +
                 std::to_string(day % 10) + ":3" + std::to_string(day % 6) + ":00Z";
    entry.Program = "korvena";
    entry.Version = "1.0.0";
    entry.Host = "box";
    entry.Test = test;
    entry.Kind = kind;
    entry.Letter = test == "FDD" ? "a" : test == "CD" ? "d" : "c";
    entry.Drive = drive;
    entry.Device = device;
    for (const std::string &label : LabelsOfTest(test))
        entry.Figures.push_back({label, std::nullopt, FigureMark::NotTested, std::nullopt});
    entry.Figures[0].Mark = mark;
    if (mark == FigureMark::Measured || mark == FigureMark::Disturbed)
        entry.Figures[0].BytesPerSecond = figure;
    return entry;
}

// The door's row label of MadeUpRun's run of that day and kind.
std::string RowLabelOf(int day, const std::string &kind) {
    return "2026-12-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + " 0" +
           std::to_string(day % 10) + ":3" + std::to_string(day % 6) + " " + kind;
}

class HistoryDoor : public MainScreenTest {
protected:
    void SetUp() override {
        MainScreenTest::SetUp();
        for (const char *name : {"XDG_STATE_HOME", "KORVENA_HISTORY"})
            if (const char *value = std::getenv(name))
                saved.emplace_back(name, value);
        setenv("XDG_STATE_HOME", (drive / "state").c_str(), 1);
        unsetenv("KORVENA_HISTORY");
        fs::create_directories(drive / "c");
        OnDevice("ext4 /dev/sdc1"); // sdc1 (8:33) is in the fixture's sysfs
    }
    void TearDown() override {
        drives::UseDriveSources({});
        unsetenv("XDG_STATE_HOME");
        unsetenv("KORVENA_HISTORY");
        for (const auto &[name, value] : saved)
            setenv(name.c_str(), value.c_str(), 1);
        MainScreenTest::TearDown();
    }

    // C:'s, A:'s and D:'s directories mounted from source ("ext4 /dev/sdc1", or "tmpfs tmpfs": no
    // block device).
    void OnDevice(const std::string &source) {
        const fs::path table = drive / "mountinfo";
        std::ofstream out(table);
        out << "20 1 0:30 / / rw,relatime - overlay overlay rw\n";
        for (const char *folder : {"c", "a", "d"})
            out << "22 20 8:33 / " << (drive / folder).string() << " rw,relatime - " << source
                << " rw\n";
        const std::string fixtures = std::string(KORVENA_SOURCE_DIR) + "/tests/drives/";
        drives::UseDriveSources({table.string(), fixtures + "sys/class/block"});
    }
    void StartOnC() {
        Start();
        SetDrive('c', (drive / "c").string());
    }
    void WriteHistory(const std::vector<HistoryEntry> &entries, const std::string &broken = "") {
        fs::create_directories(drive / "state" / "korvena");
        std::ofstream file(drive / "state" / "korvena" / "runs.jsonl");
        for (std::size_t i = 0; i < entries.size(); ++i) {
            file << HistoryLine(entries[i]) << "\n";
            if (i == 3 && !broken.empty())
                file << broken << "\n";
        }
    }
    // The door as R from the drive door of mode shows it, left open by a Space not yet typed.
    void ShowDoor(std::string_view mode = "HDD") {
        headless::TypeWhenAsked(" ");
        ShowHistoryDoor(mode);
        EXPECT_EQ(headless::KeysNotYetTyped(), 0u);
    }

    std::vector<std::pair<std::string, std::string>> saved;
};

// Twelve runs on C:'s device (days 1 to 12, the figure day x 1 MB/s; day 11 a random run with no
// sequential figure, day 9 timed across a stop, day 7 stopped by the user), two newer on another
// device and one broken line: the door shows days 12 down to 3, each bar in proportion to the
// largest shown.
std::vector<HistoryEntry> MadeUpHistory(const std::string &directory) {
    std::vector<HistoryEntry> entries;
    for (int day = 1; day <= 12; ++day) {
        const FigureMark mark = day == 11  ? FigureMark::NotTested
                                : day == 9 ? FigureMark::Disturbed
                                : day == 7 ? FigureMark::Stopped
                                           : FigureMark::Measured;
        entries.push_back(MadeUpRun(day, "/dev/sdc1", directory, day == 11 ? "ran" : "seq", mark,
                                    int64_t(day) * 1'000'000));
    }
    // Out of order in the file: the door orders by time.
    std::swap(entries[4], entries[7]);
    for (int day : {13, 14})
        entries.push_back(
            MadeUpRun(day, "/dev/sda1", "/elsewhere", "seq", FigureMark::Measured, 100'000'000));
    return entries;
}

TEST_F(HistoryDoor, ShowsTheLastTenRunsOfTheDrivesDeviceNewestFirst) {
    StartOnC();
    const std::string directory = (drive / "c").string();
    WriteHistory(MadeUpHistory(directory), "{not a line of the history");
    ShowDoor();
    ExpectColours({ResultsTitle, {300, 390, LightGray, "the door's body below the rows"}});
    EXPECT_TRUE(TextShown(25, 132, "/dev/sdc1: 64K Seq.R, newest first (UTC)", Black, LightGray));
    for (int k = 0; k < 10; ++k) {
        const int day = 12 - k;
        SCOPED_TRACE("row " + std::to_string(k) + ", day " + std::to_string(day));
        const std::string label = RowLabelOf(day, day == 11 ? "ran" : "seq");
        EXPECT_TRUE(TextShown(22, RowTop(k), label, White, LightGray)) << label;
        const int16_t y = BarProbeY(k);
        if (day == 11 || day == 9 || day == 7) {
            ExpectColours({{200, y, Magenta, "the empty row's bar"},
                           {189, y, LightGray, "left of the empty bar"},
                           {211, y, LightGray, "right of the empty bar"}});
            const char *text = day == 11  ? "Not tested"
                               : day == 9 ? "Disturbed (stopped)"
                                          : "Stopped";
            EXPECT_TRUE(TextShown(211, RowTop(k) + 2, text, Yellow, LightGray)) << text;
            continue;
        }
        const int16_t right = int16_t(190 + day * 380 / 12);
        ExpectColours({{right, y, Magenta, "the bar's last pixel"},
                       {int16_t(right + 1), y, LightGray, "right of the bar"},
                       {215, y, Magenta, "the bar's start"}});
    }
    // Below the tenth row's bar (to y 366) only the line that says how to leave.
    EXPECT_FALSE(AnyPixel(21, RowTop(9) + 19, 599, 399, Magenta)) << "an 11th row";
    if (const char *directory = std::getenv("KORVENA_PICTURES"))
        SaveFramebufferPng(std::string(directory) + "/history_door.png");
}

TEST_F(HistoryDoor, ADriveOnNoBlockDeviceIsFoundByItsDirectory) {
    OnDevice("tmpfs tmpfs");
    StartOnC();
    const std::string directory = (drive / "c").string();
    const HistoryKey key = HistoryKeyOf("HDD");
    EXPECT_EQ(key.Device, "");
    EXPECT_EQ(key.Drive, directory);
    // Of the runs in that directory, those on a device (the directory mounted elsewhere then)
    // are not the drive's.
    const std::vector<HistoryEntry> entries = {
        MadeUpRun(1, std::nullopt, directory, "seq", FigureMark::Measured, 1'000'000),
        MadeUpRun(2, "/dev/sdc1", directory, "seq", FigureMark::Measured, 2'000'000),
        MadeUpRun(3, std::nullopt, "/elsewhere", "seq", FigureMark::Measured, 3'000'000),
        MadeUpRun(4, std::nullopt, directory, "full", FigureMark::Measured, 4'000'000),
    };
    const std::vector<HistoryEntry> runs = RunsOfDoor(entries, key);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], entries[3]);
    EXPECT_EQ(runs[1], entries[0]);
    WriteHistory(entries);
    ShowDoor();
    const int16_t y = BarProbeY(0);
    ExpectColours({{570, y, Magenta, "the largest run's bar ends at 570"},
                   {571, y, LightGray, "right of it"},
                   {int16_t(190 + 380 / 4), BarProbeY(1), Magenta, "a quarter of it"},
                   {int16_t(191 + 380 / 4), BarProbeY(1), LightGray, "right of the quarter"}});
}

// Each drive door shows the runs of its own test only, headed by that test's first label: the
// hard disk's C:, the floppy's A: and the CD-ROM's D: are three folders of one disk, and the
// newest run of that disk is another door's.
struct OwnRunsCase {
    const char *Mode;
    const char *Heading;
    std::vector<int> Days; // the rows, newest first
    const char *Kind;
};

const OwnRunsCase OwnRunsCases[] = {
    {"HDD", "/dev/sdc1: 64K Seq.R, newest first (UTC)", {4, 1}, "seq"},
    {"FDD", "/dev/sdc1: 1K Seq.Read, newest first (UTC)", {5, 2}, "full"},
    {"CD", "/dev/sdc1: Seq.Read, newest first (UTC)", {6, 3}, "ran"},
};

TEST_F(HistoryDoor, EachDoorShowsTheRunsOfItsOwnTest) {
    for (const char *folder : {"a", "d"})
        fs::create_directories(drive / folder);
    std::vector<HistoryEntry> entries;
    for (int day = 1; day <= 6; ++day) {
        const OwnRunsCase &owner = OwnRunsCases[(day - 1) % 3];
        const char *folder = day % 3 == 1 ? "c" : day % 3 == 2 ? "a" : "d";
        entries.push_back(MadeUpRun(day, "/dev/sdc1", (drive / folder).string(), owner.Kind,
                                    FigureMark::Measured, int64_t(day) * 1'000'000, owner.Mode));
    }
    WriteHistory(entries);
    for (const OwnRunsCase &c : OwnRunsCases) {
        SCOPED_TRACE(c.Mode);
        StartOnC();
        SetDrive('a', (drive / "a").string());
        SetDrive('d', (drive / "d").string());
        ShowDoor(c.Mode);
        EXPECT_TRUE(TextShown(25, 132, c.Heading, Black, LightGray)) << c.Heading;
        for (std::size_t k = 0; k < c.Days.size(); ++k)
            EXPECT_TRUE(
                TextShown(22, RowTop(int(k)), RowLabelOf(c.Days[k], c.Kind), White, LightGray))
                << "row " << k;
        // The newer run's bar is the longest, ending at 570; no third row.
        ExpectColours({{570, BarProbeY(0), Magenta, "the first row's bar ends at 570"},
                       {571, BarProbeY(0), LightGray, "right of it"}});
        EXPECT_FALSE(AnyPixel(21, RowTop(1) + 19, 599, RowTop(9) + 18, Magenta)) << "a third row";
    }
}

// A made-up device run on day, its "SEQ1M Q8T1 Read" of figure bytes a second (or a mark alone),
// the other seven measured at 1 MB/s.
HistoryEntry MadeUpDeviceRun(int day, const std::string &device, const std::string &directory,
                             FigureMark mark, int64_t figure, const char *letter = "c") {
    HistoryEntry entry = MadeUpRun(day, device, directory, "full", mark, figure);
    entry.Test = "DEVICE";
    entry.Letter = letter;
    entry.Figures.clear();
    for (const device::Job &job : device::Jobs) {
        HistoryFigure row{std::string(job.Label), 1'000'000, FigureMark::Measured, 5.0};
        row.BlockBytes = job.BlockBytes;
        row.Direct = true;
        row.Engine = "io_uring";
        entry.Figures.push_back(row);
    }
    entry.Figures[0].Mark = mark;
    entry.Figures[0].BytesPerSecond =
        mark == FigureMark::Measured ? std::optional(figure) : std::nullopt;
    return entry;
}

// A drive door whose T runs the device tests shows those runs on its device among its own, newest
// first, the bars of each kind scaled to the largest of that kind shown; the CD-ROM door, which
// has no T, only its own.
struct MergedRow {
    int Day;
    const char *Kind;
    int64_t Figure;   // the bar's bytes a second; 0: an empty bar with Text
    bool Device;      // the device runs' colour
    const char *Text; // on the bar
};

struct MergedCase {
    const char *Name;
    const char *Mode;
    const char *Heading;
    std::vector<MergedRow> Rows;
};

// The history: HDD runs on days 1 and 4 (2 and 3 GB/s), FDD runs on days 2 and 5 (1 and 2 MB/s),
// a CD run on day 3 (6 MB/s), device runs on days 6 (4 GB/s), 7 (stopped in its first job) and 8
// (5 GB/s), and a newer device run on another device (day 9).
const MergedCase MergedCases[] = {
    {"HardDisk",
     "HDD",
     "/dev/sdc1: 64K Seq.R and dev SEQ1M Q8T1 Read, newest first (UTC)",
     {{8, "dev", 5'000'000'000, true, "SEQ1M Q8T1 Read 5000.0 MB/s"},
      {7, "dev", 0, true, "Stopped"},
      {6, "dev", 4'000'000'000, true, "SEQ1M Q8T1 Read 4000.0 MB/s"},
      {4, "seq", 3'000'000'000, false, "3000000000 bytes/sec"},
      {1, "seq", 2'000'000'000, false, "2000000000 bytes/sec"}}},
    {"Floppy",
     "FDD",
     "/dev/sdc1: 1K Seq.Read and dev SEQ1M Q8T1 Read, newest first (UTC)",
     {{8, "dev", 5'000'000'000, true, "SEQ1M Q8T1 Read 5000.0 MB/s"},
      {7, "dev", 0, true, "Stopped"},
      {6, "dev", 4'000'000'000, true, "SEQ1M Q8T1 Read 4000.0 MB/s"},
      {5, "full", 2'000'000, false, "2000000 bytes/sec"},
      {2, "full", 1'000'000, false, "1000000 bytes/sec"}}},
    {"CdRomHasNoT",
     "CD",
     "/dev/sdc1: Seq.Read, newest first (UTC)",
     {{3, "ran", 6'000'000, false, "6000000 bytes/sec"}}},
};

TEST_F(HistoryDoor, ShowsTheDeviceRunsOfItsDeviceBesideItsOwn) {
    for (const char *folder : {"a", "d"})
        fs::create_directories(drive / folder);
    const std::string c = (drive / "c").string(), a = (drive / "a").string(),
                      d = (drive / "d").string();
    WriteHistory({
        MadeUpRun(1, "/dev/sdc1", c, "seq", FigureMark::Measured, 2'000'000'000),
        MadeUpRun(2, "/dev/sdc1", a, "full", FigureMark::Measured, 1'000'000, "FDD"),
        MadeUpRun(3, "/dev/sdc1", d, "ran", FigureMark::Measured, 6'000'000, "CD"),
        MadeUpRun(4, "/dev/sdc1", c, "seq", FigureMark::Measured, 3'000'000'000),
        MadeUpRun(5, "/dev/sdc1", a, "full", FigureMark::Measured, 2'000'000, "FDD"),
        MadeUpDeviceRun(6, "/dev/sdc1", c, FigureMark::Measured, 4'000'000'000),
        MadeUpDeviceRun(7, "/dev/sdc1", a, FigureMark::Stopped, 0, "a"),
        MadeUpDeviceRun(8, "/dev/sdc1", c, FigureMark::Measured, 5'000'000'000),
        MadeUpDeviceRun(9, "/dev/sda1", "/elsewhere", FigureMark::Measured, 9'000'000'000),
    });
    for (const MergedCase &m : MergedCases) {
        SCOPED_TRACE(m.Name);
        StartOnC();
        SetDrive('a', a);
        SetDrive('d', d);
        ShowDoor(m.Mode);
        EXPECT_TRUE(TextShown(25, HistoryDoorHeadTop, m.Heading, Black, LightGray)) << m.Heading;
        int64_t largest[2] = {1, 1}; // the door's test's, the device runs'
        for (const MergedRow &row : m.Rows)
            largest[row.Device] = std::max(largest[row.Device], row.Figure);
        for (std::size_t k = 0; k < m.Rows.size(); ++k) {
            const MergedRow &row = m.Rows[k];
            SCOPED_TRACE("row " + std::to_string(k) + ", day " + std::to_string(row.Day));
            const int16_t top = int16_t(HistoryDoorFirstRowTop + HistoryDoorRowPitch * k);
            const int16_t y = int16_t(top + HistoryDoorBarHeight - 4); // below the bar's text
            EXPECT_TRUE(TextShown(22, top, RowLabelOf(row.Day, row.Kind), White, LightGray));
            const uint8_t colour = row.Device ? HistoryDoorDeviceColour : HistoryDoorRunColour;
            const int16_t origin = int16_t(HistoryDoorBarLeft - 20);
            const int16_t right =
                int16_t(origin + row.Figure * HistoryDoorLongestBar / largest[row.Device]);
            const int16_t last = row.Figure ? right : int16_t(HistoryDoorBarLeft);
            // A bar longer than the empty bar's 20 columns starts at HistoryDoorBarLeft.
            const int16_t first = row.Figure ? HistoryDoorBarLeft : origin;
            ExpectColours({{first, y, colour, "the bar's first column"},
                           {int16_t(first - 1), y, LightGray, "left of the bar"},
                           {last, y, colour, "the bar's last column"},
                           {int16_t(last + 1), y, LightGray, "right of the bar"}});
            EXPECT_TRUE(TextShown(int16_t(HistoryDoorBarLeft + 1), int16_t(top + 2), row.Text,
                                  Yellow, LightGray))
                << row.Text;
        }
        const int16_t below = int16_t(HistoryDoorFirstRowTop + HistoryDoorRowPitch * m.Rows.size());
        EXPECT_FALSE(AnyPixel(21, below, 599, 366, HistoryDoorRunColour)) << "a row too many";
        EXPECT_FALSE(AnyPixel(21, below, 599, 366, HistoryDoorDeviceColour)) << "a row too many";
        if (const char *directory = std::getenv("KORVENA_PICTURES"))
            SaveFramebufferPng(std::string(directory) + "/history_door_" + m.Name + ".png");
    }
}

struct EmptyCase {
    const char *Name;
    bool Off;     // KORVENA_HISTORY=off
    bool Written; // a file with runs of other devices only; else no file
    const char *Says;
};

const EmptyCase EmptyCases[] = {
    {"NoFile", false, false, "No HDD runs of /dev/sdc1 in the history yet."},
    {"OtherDevicesOnly", false, true, "No HDD runs of /dev/sdc1 in the history yet."},
    {"Off", true, true, "The history is off (KORVENA_HISTORY=off)."},
};

TEST_F(HistoryDoor, AnEmptyOrMissingHistorySaysSo) {
    for (const EmptyCase &c : EmptyCases) {
        SCOPED_TRACE(c.Name);
        StartOnC();
        fs::remove_all(drive / "state");
        if (c.Written)
            WriteHistory({MadeUpRun(1, "/dev/sda1", "/elsewhere", "seq", FigureMark::Measured, 5)});
        if (c.Off)
            setenv("KORVENA_HISTORY", "off", 1);
        ShowDoor();
        unsetenv("KORVENA_HISTORY");
        EXPECT_TRUE(TextShown(25, 132, c.Says, Black, LightGray)) << c.Says;
        EXPECT_FALSE(AnyPixel(21, RowTop(0) - 4, 599, RowTop(9) + 18, Magenta)) << "a row drawn";
        ExpectColours({ResultsTitle, ResultsBody});
    }
}

// R with a drive door open shows the door; a key other than Space leaves it open, Space leaves
// it for the main screen as at start-up. On the main screen R does nothing.
TEST_F(HistoryDoor, RShowsItAndSpaceLeavesItForTheMainScreen) {
    StartOnC();
    WriteHistory(MadeUpHistory((drive / "c").string()));
    const std::vector<uint8_t> atStart = Screen();
    headless::PushKeys("r");
    Pass();
    Pass();
    EXPECT_TRUE(Screen() == atStart)
        << "R on the main screen: " << FirstDifference(Screen(), atStart);

    OpenHddDoor();
    bool shown = false, stillShownAfterX = false;
    int typed = 0;
    headless::SetPollHook([&] {
        const bool door = Pixel(300, 110) == Blue && Pixel(215, BarProbeY(0)) == Magenta;
        if (door && typed == 0) {
            shown = true;
            headless::TypeWhenAsked("x");
            typed = 1;
        } else if (typed == 1 && headless::KeysNotYetTyped() == 0) {
            stillShownAfterX = door;
            headless::TypeWhenAsked(" ");
            typed = 2;
        }
    });
    headless::PushKeys("R");
    Pass();
    headless::SetPollHook(nullptr);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(stillShownAfterX) << "a key other than Space closed the door";
    EXPECT_EQ(headless::KeysNotYetTyped(), 0u);
    EXPECT_TRUE(Screen() == atStart) << FirstDifference(Screen(), atStart);
    EXPECT_EQ(App.DoorMode.Text(), "main");
}

} // namespace
