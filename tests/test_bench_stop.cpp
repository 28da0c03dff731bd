// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Esc in the middle of a disk test: the stopped phase gives no figure, a stopped write leaves no
// file, the figures before it stand, the record and the history say "stopped"; each phase's
// progress counter reaches the phase's bytes; Esc at any other time is a key.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "appstate/app_state.h"
#include "bench/devices.h"
#include "bench/dispatch.h"
#include "bench/history.h"
#include "bench/transfer.h"
#include "bench_test_support.h"
#include "drive_test_support.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/backend.h"
#include "platform/machine/progress.h"
#include "platform/machine/script.h"
#include "platform/machine/services.h"
#include "platform/runtime/core/heap.h"
#include "platform/runtime/files/fault_plan.h"
#include "platform/runtime/files/files.h"

namespace {

namespace fs = std::filesystem;

constexpr char Esc = '\x1B';
constexpr uint16_t HddBlocks = 4;
constexpr uintmax_t CdFileSize = 2100000; // 1000 blocks of 2100 bytes

// What one phase's progress came to when it ended.
struct PhaseEnd {
    uint64_t Total = 0, Done = 0;
};

// A file of the run and its size afterwards; nullopt: the file is not there.
struct FileAfter {
    const char *Path; // under the temporary root
    std::optional<uintmax_t> Size;
};

struct StopCase {
    const char *Name;
    const char *Test;
    const char *Device;
    int Phase;                    // the phase, counted from 0 in the run, that Esc stops
    std::vector<FileAfter> Files; // what the run leaves
    std::map<std::string, std::string> Record; // the record's rows: a figure, "stopped", ...
};

void PrintTo(const StopCase &c, std::ostream *out) { *out << c.Name; }

// The record's value of a row, or "" when the line has no such field.
std::string Field(const std::string &line, const std::string &label) {
    const std::string key = "| " + label + "=";
    const std::size_t at = line.find(key);
    if (at == std::string::npos)
        return "";
    const std::size_t start = at + key.size();
    return line.substr(start, line.find(" |", start) - start);
}

// Whether the results door's row (1 to 4) reads text in its yellow 8 x 8 letters, and nothing
// after it: the pixels of the row's text box and one letter more are yellow just where text
// drawn alone there inks them. The screen is left as it was.
bool RowReads(int row, const std::string &text) {
    const int16_t x = 126, y = int16_t(127 + 40 * row);
    const int16_t right = int16_t(x + 8 * text.size() + 7), bottom = int16_t(y + 7);
    const std::vector<uint8_t> before(FramebufferPixels(),
                                      FramebufferPixels() + ScreenWidth * ScreenHeight);
    SetFillStyle(SolidFill, Black);
    Bar(x, y, right, bottom);
    SetTextStyle(DefaultFont, HorizDir, 1);
    SetColor(Yellow);
    OutTextXY(x, y, text);
    bool same = true;
    for (int16_t py = y; py <= bottom; ++py)
        for (int16_t px = x; px <= right; ++px) {
            const uint8_t was = before[std::size_t(py) * ScreenWidth + std::size_t(px)];
            same = same && (GetPixel(px, py) == Yellow) == (was == Yellow);
            PutPixel(px, py, was);
        }
    return same;
}

bool IsFigure(const std::string &value) {
    return !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
}

class StopTest : public ::testing::Test {
protected:
    void SetUp() override {
        bench_test::StartBenchMachine();
        headless::SetIdlePollLimit(100000);
        root = drives.Make("stop");
        for (const char letter : {'a', 'c', 'd'})
            drives.Map(letter);
        MakeSparseFile(root / "d" / "big.dat", CdFileSize);
        App.HddBlocks = HddBlocks;
        if (const char *state = std::getenv("XDG_STATE_HOME"))
            stateBefore = state;
        setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
        unsetenv("KORVENA_HISTORY");
        progress::WatchPhaseEnds([this](const progress::Reading &reading) {
            EXPECT_TRUE(reading.Active);
            ends.push_back({reading.Total, reading.Done});
        });
        heapBefore = HeapUsed();
    }
    void TearDown() override {
        progress::WatchPhaseEnds(nullptr);
        ClearFileFaults();
        EXPECT_FALSE(progress::StopAllowed()) << "stopping is allowed only while a run measures";
        EXPECT_FALSE(progress::StopAsked());
        EXPECT_FALSE(progress::Read().Active) << "every phase ended";
        EXPECT_EQ(HeapUsed(), heapBefore) << "the stopped test gave its block back";
        if (stateBefore.empty())
            unsetenv("XDG_STATE_HOME");
        else
            setenv("XDG_STATE_HOME", stateBefore.c_str(), 1);
    }

    // Types Esc once, at a file operation of the given phase once its counter has passed half
    // of the phase's bytes: the test looks at the flag before its next block operation.
    void EscInPhase(int phase) {
        SetFileOperationHook([this, phase](FileOperation) {
            const progress::Reading now = progress::Read();
            if (escTyped || int(ends.size()) != phase || !now.Active || now.Total == 0 ||
                now.Done * 2 < now.Total)
                return;
            escTyped = true;
            doneAtEsc = now.Done;
            headless::PushKey(Esc);
        });
    }

    // Runs the test from the door as a click does, Space typed for the results door; the
    // record line it printed.
    std::string Run(const char *test, const char *device) {
        App.DoorMode = device;
        headless::TypeWhenAsked(" ");
        ::testing::internal::CaptureStdout();
        RunTest(test, device);
        const std::string out = ::testing::internal::GetCapturedStdout();
        return out.substr(0, out.find('\n'));
    }

    TemporaryDrives drives;
    fs::path root;
    std::vector<PhaseEnd> ends;
    bool escTyped = false;
    uint64_t doneAtEsc = 0;
    uint32_t heapBefore = 0;
    std::string stateBefore; // the suite's own history place, given back after the test
};

class StopAtPhase : public StopTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopAtPhase, GivesNoFigureOfTheStoppedPhaseAndLeavesNoPartialFile) {
    const StopCase &c = GetParam();
    EscInPhase(c.Phase);
    const std::string line = Run(c.Test, c.Device);
    ASSERT_TRUE(escTyped) << "the run never reached the phase";

    // The stopped phase ended with the bytes of the operations before the Esc and the one it was
    // typed in, and nothing after: the flag is looked at before every block operation.
    ASSERT_EQ(int(ends.size()), c.Phase + 1) << "no phase ran after the stop";
    EXPECT_LT(ends.back().Done, ends.back().Total);
    EXPECT_GT(ends.back().Done, doneAtEsc);
    for (int phase = 0; phase < c.Phase; ++phase)
        EXPECT_EQ(ends[phase].Done, ends[phase].Total) << "phase " << phase;

    for (const FileAfter &file : c.Files) {
        const fs::path path = root / file.Path;
        if (file.Size) {
            ASSERT_TRUE(fs::exists(path)) << file.Path;
            EXPECT_EQ(fs::file_size(path), *file.Size) << file.Path;
        } else {
            EXPECT_FALSE(fs::exists(path)) << file.Path << " was left";
        }
    }

    // No error: no panel took the Space typed for the results door, which opened and closed.
    EXPECT_EQ(line.find("error="), std::string::npos) << line;
    EXPECT_EQ(GetPixel(300, 110), Blue) << "the results door's title strip";
    EXPECT_EQ(headless::KeysNotYetTyped(), 0u);
    EXPECT_EQ(headless::PendingKeys(), 0u) << "the Esc never reached the key buffer";
    for (const auto &[label, value] : c.Record) {
        if (value == "figure")
            EXPECT_TRUE(IsFigure(Field(line, label))) << label << " in " << line;
        else
            EXPECT_EQ(Field(line, label), value) << label << " in " << line;
    }

    // The results door says it too: the stopped row "Stopped", the figures measured before it,
    // "Not tested" on the rows the stop kept from running.
    const std::string_view *labels = ResultLabels(c.Device);
    for (int row = 1; row <= 4; ++row) {
        const std::string label(labels[row - 1]);
        const std::string &recorded = c.Record.at(label);
        std::string text = recorded == "stopped" ? "Stopped" : "Not tested";
        if (recorded == "figure")
            text = (Field(line, label) + " bytes/sec").substr(0, 20);
        EXPECT_TRUE(RowReads(row, text)) << "row " << row << " does not read " << text;
    }

    // The history keeps the run with the same marks.
    const HistoryReading history = ReadHistory(HistoryFile());
    ASSERT_EQ(history.Entries.size(), 1u) << HistoryFile();
    const HistoryEntry &entry = history.Entries.back();
    EXPECT_EQ(entry.Error, 0);
    for (const HistoryFigure &figure : entry.Figures) {
        const std::string recorded = c.Record.at(figure.Label);
        if (recorded == "stopped") {
            EXPECT_EQ(figure.Mark, FigureMark::Stopped) << figure.Label;
            EXPECT_FALSE(figure.BytesPerSecond) << figure.Label;
        } else if (recorded == "figure") {
            EXPECT_EQ(figure.Mark, FigureMark::Measured) << figure.Label;
        } else {
            EXPECT_EQ(figure.Mark, FigureMark::NotTested) << figure.Label;
        }
    }
}

const std::string Figure = "figure", Stopped = "stopped", NotTested = "not tested";
constexpr uintmax_t HddFile64 = uintmax_t(HddBlocks) * 65535, HddFile16 = HddBlocks * 16384u;
constexpr uintmax_t FloppyFile = 131073, SecondFile = 16384;

INSTANTIATE_TEST_SUITE_P(
    Phases, StopAtPhase,
    ::testing::Values(
        StopCase{"HddWrite",
                 "full",
                 "HDD",
                 0,
                 {{"c/testfile.tmp", std::nullopt}},
                 {{"64K Seq.R", NotTested},
                  {"32K SeqR", NotTested},
                  {"64K Write", Stopped},
                  {"Rand. Read", NotTested}}},
        StopCase{"Hdd64KRead",
                 "full",
                 "HDD",
                 1,
                 {{"c/testfile.tmp", HddFile64}},
                 {{"64K Seq.R", Stopped},
                  {"32K SeqR", NotTested},
                  {"64K Write", Figure},
                  {"Rand. Read", NotTested}}},
        StopCase{"Hdd32KRead",
                 "full",
                 "HDD",
                 2,
                 {{"c/testfile.tmp", HddFile64}},
                 {{"64K Seq.R", Figure},
                  {"32K SeqR", Stopped},
                  {"64K Write", Figure},
                  {"Rand. Read", NotTested}}},
        StopCase{"HddRandomFileWrite",
                 "full",
                 "HDD",
                 3,
                 {{"c/testfile.tmp", std::nullopt}},
                 {{"64K Seq.R", Figure},
                  {"32K SeqR", Figure},
                  {"64K Write", Figure},
                  {"Rand. Read", Stopped}}},
        StopCase{"HddRandomReads",
                 "ran",
                 "HDD",
                 1,
                 {{"c/testfile.tmp", HddFile16}},
                 {{"64K Seq.R", NotTested},
                  {"32K SeqR", NotTested},
                  {"64K Write", NotTested},
                  {"Rand. Read", Stopped}}},
        StopCase{"FloppyWrite",
                 "full",
                 "FDD",
                 0,
                 {{"a/testfile.tmp", std::nullopt}, {"a/tesst.tmp", std::nullopt}},
                 {{"1K Seq.Read", NotTested},
                  {"NO test", NotTested},
                  {"1K Seq.Write", Stopped},
                  {"Rand. Read", NotTested}}},
        // The second file prepares the read: its stop is the read's.
        StopCase{"FloppySecondFileWrite",
                 "full",
                 "FDD",
                 1,
                 {{"a/testfile.tmp", FloppyFile}, {"a/tesst.tmp", std::nullopt}},
                 {{"1K Seq.Read", Stopped},
                  {"NO test", NotTested},
                  {"1K Seq.Write", Figure},
                  {"Rand. Read", NotTested}}},
        StopCase{"FloppyRead",
                 "full",
                 "FDD",
                 2,
                 {{"a/testfile.tmp", FloppyFile}, {"a/tesst.tmp", SecondFile}},
                 {{"1K Seq.Read", Stopped},
                  {"NO test", NotTested},
                  {"1K Seq.Write", Figure},
                  {"Rand. Read", NotTested}}},
        StopCase{"FloppyRandomFileWrite",
                 "full",
                 "FDD",
                 3,
                 {{"a/testfile.tmp", std::nullopt}, {"a/tesst.tmp", SecondFile}},
                 {{"1K Seq.Read", Figure},
                  {"NO test", NotTested},
                  {"1K Seq.Write", Figure},
                  {"Rand. Read", Stopped}}},
        StopCase{"FloppyRandomReads",
                 "full",
                 "FDD",
                 4,
                 {{"a/testfile.tmp", FloppyFile}, {"a/tesst.tmp", SecondFile}},
                 {{"1K Seq.Read", Figure},
                  {"NO test", NotTested},
                  {"1K Seq.Write", Figure},
                  {"Rand. Read", Stopped}}},
        StopCase{"CdSequential",
                 "full",
                 "CD",
                 0,
                 {{"d/big.dat", CdFileSize}},
                 {{"Seq.Read", Stopped}, {"No test", NotTested}, {"Rand. Read", NotTested}}},
        StopCase{"CdRandom",
                 "full",
                 "CD",
                 1,
                 {{"d/big.dat", CdFileSize}},
                 {{"Seq.Read", Figure}, {"No test", NotTested}, {"Rand. Read", Stopped}}}),
    [](const ::testing::TestParamInfo<StopCase> &info) { return std::string(info.param.Name); });

// Without a stop every phase's counter ends at the bytes it moves: a write phase's at the bytes
// it wrote (the file's size; the floppy's file also holds byte 0, never written), a block read's
// at all of the file but the byte it skips at the start, the random reads' at 1024 (or 128)
// reads of 16 (or 4) bytes.
struct CountCase {
    const char *Device;
    std::vector<uint64_t> Totals; // each phase's, in the order they run
};

void PrintTo(const CountCase &c, std::ostream *out) { *out << c.Device; }

class PhaseCounts : public StopTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(PhaseCounts, EveryPhaseCountsToItsTotal) {
    const std::string line = Run("full", GetParam().Device);
    ASSERT_EQ(ends.size(), GetParam().Totals.size()) << line;
    for (std::size_t phase = 0; phase < ends.size(); ++phase) {
        EXPECT_EQ(ends[phase].Total, GetParam().Totals[phase]) << "phase " << phase;
        EXPECT_EQ(ends[phase].Done, ends[phase].Total) << "phase " << phase;
    }
    EXPECT_EQ(line.find("stopped"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Devices, PhaseCounts,
    ::testing::Values(CountCase{"HDD", {HddFile64, HddFile64 - 1, HddFile64 - 1, HddFile16, 16384}},
                      CountCase{"FDD", {FloppyFile - 1, SecondFile, 131072, FloppyFile - 1, 512}},
                      CountCase{"CD", {CdFileSize - 1, 16384}}),
    [](const ::testing::TestParamInfo<CountCase> &info) { return std::string(info.param.Device); });

// Esc in the CD-ROM tests' search for their file stops the run as in a phase; another key only
// abandons the search.
TEST_F(StopTest, EscInTheCdSearchStopsTheRun) {
    const fs::path smallOnly = drives.Map('d', root / "small");
    for (int i = 0; i < 2000; ++i) // a search that lasts past the Esc
        std::ofstream(smallOnly / ("small" + std::to_string(i) + ".dat")) << "small";
    headless::SetPollHook([this] {
        if (!escTyped && headless::PollCount() == 300) {
            escTyped = true;
            headless::PushKey(Esc);
        }
    });
    const std::string line = Run("full", "CD");
    headless::SetPollHook(nullptr);
    ASSERT_TRUE(escTyped);
    EXPECT_EQ(Field(line, "Seq.Read"), Stopped) << line;
    EXPECT_EQ(Field(line, "Rand. Read"), NotTested) << line;
    EXPECT_TRUE(ends.empty()) << "no phase began";
    EXPECT_EQ(headless::PendingKeys(), 0u);
}

// The bar goes in the open door, under its progress lines and inside its menu rectangle, in the
// door's colours, wherever the door was dragged.
TEST_F(StopTest, ProgressAreaLiesInTheDoorsMenuRectangleUnderTheProgressLines) {
    for (const DoorRectangle door :
         {DoorRectangle{40, 140, 545, 330}, DoorRectangle{10, 20, 545, 330}}) {
        App.DoorRect = door;
        const progress::Area area = DoorProgressArea();
        const int menuLeft = door.X + door.Width / 3, menuRight = door.X + door.Width - 10;
        EXPECT_GT(area.Left, menuLeft);
        EXPECT_LT(area.Right, menuRight);
        EXPECT_LT(area.Left, area.Right);
        SetTextStyle(SansSerifFont, HorizDir, 1);
        EXPECT_GE(area.Top, door.Y + 70 + TextHeight("Now TESTING,please wait..."))
            << "below the second progress line";
        EXPECT_LT(area.Top, area.Bottom);
        EXPECT_LT(area.Bottom, door.Y + door.Height - 10);
        EXPECT_EQ(area.Background, LightGray) << "the door's body";
        EXPECT_EQ(area.Bar, Blue) << "the door's frame and title strip";
        EXPECT_NE(area.Text, area.Background);
    }
}

// Esc while no test measures is a key, from the window and from a script; so is it after a
// stopped run.
TEST_F(StopTest, EscOutsideARunIsAKey) {
    headless::PushKey(Esc);
    EXPECT_EQ(ReadKey(), Esc);
    EXPECT_TRUE(machine::FeedKeys(std::string(1, Esc)));
    EXPECT_EQ(ReadKey(), Esc);

    EscInPhase(0);
    Run("seq", "HDD");
    ASSERT_TRUE(escTyped);
    EXPECT_FALSE(progress::StopAsked()) << "a stop asked in one run never stops the next";
    headless::PushKeys(std::string("\x1B\0\x1B", 3)); // Esc, then a key whose scan code is 27
    EXPECT_EQ(ReadKey(), Esc);
    EXPECT_EQ(ReadKey(), '\0');
    EXPECT_EQ(ReadKey(), Esc);
}

// While a test measures, Esc from either source asks for the stop and never waits in the buffer;
// an extended key's scan code is no Esc; other keys go in as before.
TEST_F(StopTest, EscWhileMeasuringAsksForTheStop) {
    progress::AllowStop(true);
    headless::PushKeys(std::string("x\0\x1B", 3));
    EXPECT_FALSE(progress::StopAsked());
    EXPECT_EQ(headless::PendingKeys(), 3u);
    EXPECT_TRUE(machine::FeedKeys(std::string(1, Esc)));
    EXPECT_TRUE(progress::StopAsked());
    EXPECT_EQ(headless::PendingKeys(), 3u);
    progress::ClearStop();
    headless::PushKey(Esc);
    EXPECT_TRUE(progress::StopAsked());
    EXPECT_EQ(headless::PendingKeys(), 3u);
    progress::AllowStop(false);
    EXPECT_FALSE(progress::StopAsked());
    DropWaitingKeys();
}

} // namespace
