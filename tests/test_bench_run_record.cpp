// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The record of a run: one line on standard output with the device, the test, the four rows (the
// run's own figures), its error, the tested drive's host directory and the device under it, the
// time and the version; no value can fake a field; the screen stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>
#include <vector>

#include "appstate/app_state.h"
#include "bench/dispatch.h"
#include "bench/history_line.h"
#include "bench/run_record.h"
#include "bench_test_support.h"
#include "drive_test_support.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"
#include "platform/machine/progress.h"
#include "platform/machine/script.h"
#include "platform/runtime/drives/drives.h"
#include "platform/runtime/files/files.h"

namespace {

struct RecordCase {
    const char *Name;
    const char *TestName;
    const char *Device;
    int32_t Figures[4]; // slots 1 to 3, then the random figure
    char HddLetter, CdLetter;
    const char *Line;
    uint16_t Error = 0;     // the run-time error its panel showed
    bool Disturbed[4] = {}; // the slots' marks: the process was stopped in the phase
};

const RecordCase Cases[] = {
    {"HardDiskFullTest",
     "full",
     "HDD",
     {6553500, 3276800, 1234567, 16384},
     'c',
     'd',
     "korvena: HDD full c: | 64K Seq.R=6553500 | 32K SeqR=3276800 | 64K Write=1234567 | "
     "Rand. Read=16384 | drive=/tmp/korvena-c"},
    {"UntestedRowsSayNotTested",
     "seq",
     "HDD",
     {6553500, 0, 99, 0},
     'c',
     'd',
     "korvena: HDD seq c: | 64K Seq.R=6553500 | 32K SeqR=not tested | 64K Write=99 | "
     "Rand. Read=not tested | drive=/tmp/korvena-c"},
    // The slots of the device's other test, from an earlier run, are not this run's.
    {"RandomRunRecordsOnlyItsRow",
     "ran",
     "HDD",
     {6553500, 3276800, 1234567, 16384},
     'c',
     'd',
     "korvena: HDD ran c: | 64K Seq.R=not tested | 32K SeqR=not tested | 64K Write=not tested | "
     "Rand. Read=16384 | drive=/tmp/korvena-c"},
    {"SequentialRunRecordsOnlyItsRows",
     "seq",
     "CD",
     {2000000, 0, 0, 16384},
     'c',
     'd',
     "korvena: CD seq d: | Seq.Read=2000000 | No test=not tested | No test=not tested | "
     "Rand. Read=not tested | drive=/tmp/korvena-d | device=/dev/sr0 | "
     "model=\"HL-DT-ST DVDRAM GP57EB40\""},
    // A full run that failed in its random test: the write and read figures stand.
    {"ErrorAfterThePanel",
     "full",
     "FDD",
     {40000, 0, 30000, 0},
     'c',
     'd',
     "korvena: FDD full a: | 1K Seq.Read=40000 | NO test=not tested | 1K Seq.Write=30000 | "
     "Rand. Read=not tested | error=154 | drive=/tmp/korvena-a",
     154},
    {"FloppyIsAlwaysA",
     "ran",
     "FDD",
     {0, 0, 0, 512},
     'e',
     'd',
     "korvena: FDD ran a: | 1K Seq.Read=not tested | NO test=not tested | "
     "1K Seq.Write=not tested | Rand. Read=512 | drive=/tmp/korvena-a"},
    {"CdOnTheSetupLetter",
     "seq",
     "CD",
     {2000000, 0, 0, 0},
     'c',
     'c',
     "korvena: CD seq c: | Seq.Read=2000000 | No test=not tested | No test=not tested | "
     "Rand. Read=not tested | drive=/tmp/korvena-c"},
    {"LetterWithNothingBehindIt",
     "full",
     "HDD",
     {0, 0, 0, 0},
     'q',
     'd',
     "korvena: HDD full q: | 64K Seq.R=not tested | 32K SeqR=not tested | "
     "64K Write=not tested | Rand. Read=not tested | drive=none"},
    // The setup door stores any typed character as a letter; an extended key gives 0.
    {"TypedControlCharacterIsEscaped",
     "seq",
     "HDD",
     {0, 0, 0, 0},
     '\0',
     'd',
     "korvena: HDD seq \\000: | 64K Seq.R=not tested | 32K SeqR=not tested | "
     "64K Write=not tested | Rand. Read=not tested | drive=none"},
    // A figure timed across a stop keeps its number behind a word, so no script reads it as the
    // device's; a 0 stays "not tested" whatever its mark, and the other test's slots are not this
    // run's.
    {"DisturbedFiguresSayIt",
     "seq",
     "HDD",
     {6553500, 0, 93443203, 16384},
     'c',
     'd',
     "korvena: HDD seq c: | 64K Seq.R=6553500 | 32K SeqR=not tested | "
     "64K Write=disturbed:93443203 | Rand. Read=not tested | drive=/tmp/korvena-c",
     0,
     {false, true, true, true}},
    // Another mode runs no test: none of the slots is its figure.
    {"NoDevice",
     "seq",
     "main",
     {1, 2, 3, 4},
     'c',
     'd',
     "korvena: main seq | Row 1=not tested | Row 2=not tested | Row 3=not tested | "
     "Row 4=not tested | drive=none"},
};

class RunRecordTest : public ::testing::TestWithParam<RecordCase> {
protected:
    void SetUp() override {
        headless::Reset();
        ClearAppState();
        InitAppState();
        SetDrive('a', "/tmp/korvena-a");
        SetDrive('c', "/tmp/korvena-c");
        SetDrive('d', "/tmp/korvena-d");
        SetDrive('q', "");
        // A machine whose only block device is the disc in D:'s directory.
        const std::string fixtures = std::string(KORVENA_SOURCE_DIR) + "/tests/drives/";
        drives::UseDriveSources({fixtures + "record.mountinfo", fixtures + "sys/class/block"});
    }
    void TearDown() override { drives::UseDriveSources({}); }
};

// The time and version every case's line ends with: the entry's own.
constexpr const char *Ending = " | time=2026-12-25T01:30:00Z | version=9.8.7";

HistoryEntry AtFixedTime(HistoryEntry entry) {
    entry.Time = "2026-12-25T01:30:00Z";
    entry.Version = "9.8.7";
    return entry;
}

TEST_P(RunRecordTest, WritesOneLineWithTheFourRowsAndTheDrive) {
    const RecordCase &c = GetParam();
    App.SeqResults[1] = c.Figures[0];
    App.SeqResults[2] = c.Figures[1];
    App.SeqResults[3] = c.Figures[2];
    App.RandResult = c.Figures[3];
    for (int slot = 1; slot <= 3; ++slot)
        App.SeqDisturbed[slot] = c.Disturbed[slot - 1];
    App.RandDisturbed = c.Disturbed[3];
    App.HddLetter = c.HddLetter;
    App.CdLetter = c.CdLetter;
    SetFillStyle(SolidFill, Yellow);
    Bar(0, 0, ScreenWidth - 1, ScreenHeight - 1);
    const std::vector<uint8_t> before(FramebufferPixels(),
                                      FramebufferPixels() + ScreenWidth * ScreenHeight);

    ::testing::internal::CaptureStdout();
    WriteRunRecord(AtFixedTime(EntryOfRun(c.TestName, c.Device, c.Error, "", "korvena")));
    const std::string out = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(out, std::string(c.Line) + Ending + "\n");
    EXPECT_EQ(std::memcmp(before.data(), FramebufferPixels(), before.size()), 0)
        << "the screen is not touched";
}

INSTANTIATE_TEST_SUITE_P(Rows, RunRecordTest, ::testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.Name); });

// The entry of a run from the application state.
struct RunCase {
    const char *Name;
    const char *Test, *Device;
    int64_t Figures[4]; // slots 1 to 3, then the random figure
    uint16_t Error;
    FigureMark Marks[4];
    bool Disturbed[4] = {};
    bool Stopped[4] = {};
};

using M = FigureMark;
const RunCase Runs[] = {
    {"FullHardDisk",
     "full",
     "HDD",
     {6553500, 3276800, 1234567, 16384},
     0,
     {M::Measured, M::Measured, M::Measured, M::Measured}},
    // The door may show the other test's figures from before: they are not this run's.
    {"RandomAfterSequential",
     "ran",
     "HDD",
     {6553500, 3276800, 1234567, 16384},
     0,
     {M::NotTested, M::NotTested, M::NotTested, M::Measured}},
    // The write phase failed: its rows and the random test's never got a figure.
    {"FailedInTheWrite",
     "full",
     "HDD",
     {0, 0, 0, 0},
     101,
     {M::Failed, M::Failed, M::Failed, M::Failed}},
    {"FailedInTheRandomTest",
     "full",
     "FDD",
     {40000, 0, 30000, 0},
     154,
     {M::Measured, M::NotTested, M::Measured, M::Failed}}, // "NO test" has none to fail
    {"CdRowsWithoutATest",
     "full",
     "CD",
     {2000000, 0, 0, 0},
     100,
     {M::Measured, M::NotTested, M::NotTested, M::Failed}},
    {"NothingMeasuredIsNotTested",
     "seq",
     "HDD",
     {6553500, 0, 99, 0},
     0,
     {M::Measured, M::NotTested, M::Measured, M::NotTested}},
    {"DisturbedKeepsItsNumber",
     "seq",
     "HDD",
     {6553500, 3276800, 93443203, 0},
     0,
     {M::Measured, M::Measured, M::Disturbed, M::NotTested},
     {false, false, true, false}},
    {"Stopped",
     "full",
     "HDD",
     {6553500, 0, 1234567, 0},
     0,
     {M::Measured, M::Stopped, M::Measured, M::Stopped},
     {},
     {false, true, false, true}},
    {"AnotherMode",
     "seq",
     "main",
     {1, 2, 3, 4},
     0,
     {M::NotTested, M::NotTested, M::NotTested, M::NotTested}},
};

class RunEntry : public ::testing::TestWithParam<RunCase> {
protected:
    void SetUp() override {
        bench_test::StartBenchMachine();
        SetDrive('a', "/tmp/korvena-a");
        SetDrive('c', "/tmp/korvena-c");
        SetDrive('d', "/tmp/korvena-d");
        // D:'s directory is a disc; the rest lies on the root's overlay.
        const std::string fixtures = std::string(KORVENA_SOURCE_DIR) + "/tests/drives/";
        drives::UseDriveSources({fixtures + "record.mountinfo", fixtures + "sys/class/block"});
    }
    void TearDown() override { drives::UseDriveSources({}); }
};

TEST_P(RunEntry, HoldsTheFiguresWithTheirMarksAndTheDrivesFacts) {
    const RunCase &c = GetParam();
    for (int slot = 1; slot <= 3; ++slot) {
        App.SeqResults[slot] = c.Figures[slot - 1];
        App.SeqDisturbed[slot] = c.Disturbed[slot - 1];
        App.SeqStopped[slot] = c.Stopped[slot - 1];
        App.SeqSeconds[slot] = c.Figures[slot - 1] ? slot * 0.5 : 0;
    }
    App.RandResult = c.Figures[3];
    App.RandDisturbed = c.Disturbed[3];
    App.RandStopped = c.Stopped[3];
    App.RandSeconds = c.Figures[3] ? 0.125 : 0;
    App.HddBlocks = 7;
    App.CdFileBytes = 3000000;

    const HistoryEntry entry = EntryOfRun(c.Test, c.Device, c.Error, "plain", "korvena-figures");

    EXPECT_EQ(entry.Program, "korvena-figures");
    EXPECT_EQ(entry.Test, c.Device);
    EXPECT_EQ(entry.Kind, c.Test);
    EXPECT_TRUE(EntrySeconds(entry)) << entry.Time;
    EXPECT_FALSE(entry.Version.empty());
    EXPECT_EQ(entry.Error, c.Error);
    EXPECT_EQ(entry.ErrorText, c.Error ? "plain" : "");
    ASSERT_EQ(entry.Figures.size(), 4u);
    for (int row = 0; row < 4; ++row) {
        const HistoryFigure &figure = entry.Figures[row];
        EXPECT_EQ(figure.Mark, c.Marks[row]) << "row " << row << ": " << MarkName(figure.Mark);
        const bool hasFigure = c.Marks[row] == M::Measured || c.Marks[row] == M::Disturbed;
        EXPECT_EQ(figure.BytesPerSecond, hasFigure ? std::optional(c.Figures[row]) : std::nullopt)
            << "row " << row;
        const double seconds = row < 3 ? (row + 1) * 0.5 : 0.125;
        EXPECT_EQ(figure.Seconds, hasFigure ? std::optional(seconds) : std::nullopt)
            << "row " << row;
    }
    const std::string device = c.Device;
    if (device == "main") {
        EXPECT_EQ(entry.Letter, "");
        EXPECT_EQ(entry.Drive, std::nullopt);
        EXPECT_EQ(entry.FileBytes, std::nullopt);
        EXPECT_EQ(entry.Figures[0].Label, "Row 1");
        return;
    }
    EXPECT_EQ(entry.Letter, device == "FDD" ? "a" : device == "CD" ? "d" : "c");
    EXPECT_EQ(entry.Drive, "/tmp/korvena-" + entry.Letter);
    EXPECT_EQ(entry.FileBytes, device == "HDD" ? 7 * 65535 : device == "FDD" ? 131072 : 3000000);
    EXPECT_EQ(entry.FileSystem, device == "CD" ? "iso9660" : "overlay");
    EXPECT_EQ(entry.Device, device == "CD" ? std::optional<std::string>("/dev/sr0") : std::nullopt);
    if (device == "CD") {
        EXPECT_EQ(entry.Model, "HL-DT-ST DVDRAM GP57EB40");
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, RunEntry, ::testing::ValuesIn(Runs),
                         [](const auto &info) { return std::string(info.param.Name); });

// A host directory, a device's name and model and a typed letter may hold any byte; the record
// stays one line, and nothing in a value reads as a separator or a field of its own.
struct OddValueCase {
    const char *Name;
    std::string Directory;
    char Letter;
    std::string Device, Model;
    std::string Expected; // found in the line
};

const OddValueCase OddValues[] = {
    {"NewlineAndBackslash", "/tmp/two\nlines\\and", 'c', "", "",
     " | drive=/tmp/two\\012lines\\134and | time="},
    {"FakeField", "/tmp/k | 64K Write=999999999", 'c', "", "",
     " | drive=/tmp/k \\174 64K Write\\075999999999 | time="},
    {"LetterIsASeparator", "/tmp/korvena-c", '|', "", "", "korvena: HDD seq \\174: | 64K Seq.R="},
    {"LetterIsAnEqualsSign", "/tmp/korvena-c", '=', "", "", "korvena: HDD seq \\075: | 64K Seq.R="},
    {"ModelWithQuotesAndSeparators", "/tmp/korvena-c", 'c', "/dev/sd=b|1",
     "Stick \"Pro\" | model=x",
     " | device=/dev/sd\\075b\\1741 | model=\"Stick \\042Pro\\042 \\174 model\\075x\" | time="},
};

class RunRecordOddValues : public ::testing::TestWithParam<OddValueCase> {
protected:
    // A machine whose only block device is a disc elsewhere: the device fields are the case's.
    void SetUp() override {
        const std::string fixtures = std::string(KORVENA_SOURCE_DIR) + "/tests/drives/";
        drives::UseDriveSources({fixtures + "record.mountinfo", fixtures + "sys/class/block"});
    }
    void TearDown() override { drives::UseDriveSources({}); }
};

TEST_P(RunRecordOddValues, StayInTheirFieldOnOneLine) {
    const OddValueCase &c = GetParam();
    headless::Reset();
    ClearAppState();
    InitAppState();
    App.HddLetter = c.Letter;
    SetDrive(c.Letter, c.Directory);
    HistoryEntry entry = AtFixedTime(EntryOfRun("seq", "HDD", 0, "", "korvena"));
    if (!c.Device.empty()) {
        entry.Device = c.Device;
        entry.Model = c.Model;
    }
    const std::string line = RunRecord(entry);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_NE(line.find(c.Expected), std::string::npos) << line;
    // The fields are the line's own: the four rows, drive, [device, model,] time and version.
    const std::size_t fields = std::count(line.begin(), line.end(), '|');
    EXPECT_EQ(fields, c.Device.empty() ? 7u : 9u) << line;
    const std::size_t equals = std::count(line.begin(), line.end(), '=');
    EXPECT_EQ(equals, fields) << line;
}

INSTANTIATE_TEST_SUITE_P(Escapes, RunRecordOddValues, ::testing::ValuesIn(OddValues),
                         [](const auto &info) { return std::string(info.param.Name); });

// The record and the history entry of a run are one: the line's time is the entry's.
TEST(RunRecord, TimeAndVersionAreTheEntrysAndEndTheLine) {
    headless::Reset();
    ClearAppState();
    InitAppState();
    SetDrive('c', "/tmp/korvena-c");
    const HistoryEntry entry = EntryOfRun("seq", "HDD", 0, "", "korvena");
    ASSERT_TRUE(EntrySeconds(entry)) << entry.Time;
    const std::string line = RunRecord(entry);
    const std::string ending = " | time=" + entry.Time + " | version=" + entry.Version;
    ASSERT_GE(line.size(), ending.size());
    EXPECT_EQ(line.substr(line.size() - ending.size()), ending) << line;
    EXPECT_FALSE(entry.Version.empty());
}

// The reader of the records has gone (`korvena | true`): the write fails, which is said once on
// stderr and ends nothing; the run's later records are skipped even where they could be written.
// (The program ignores SIGPIPE from its start; the real binary's test checks that.)
TEST(RunRecord, FailedWriteIsSaidOnceAndLaterRecordsAreSkipped) {
    headless::Reset();
    ClearAppState();
    InitAppState();
    SetDrive('c', "/tmp/korvena-c");
    const auto previousHandler = std::signal(SIGPIPE, SIG_IGN);
    std::fflush(stdout);
    const int savedStdout = dup(STDOUT_FILENO);
    int closed[2], working[2];
    ASSERT_EQ(pipe(closed), 0);
    ASSERT_EQ(pipe2(working, O_NONBLOCK), 0);
    close(closed[0]); // nobody reads
    dup2(closed[1], STDOUT_FILENO);

    ::testing::internal::CaptureStderr();
    const HistoryEntry entry = EntryOfRun("full", "HDD", 0, "", "korvena");
    WriteRunRecord(entry);
    dup2(working[1], STDOUT_FILENO);
    WriteRunRecord(entry);
    const std::string said = ::testing::internal::GetCapturedStderr();
    char arrived[512];
    const ssize_t skipped = read(working[0], arrived, sizeof arrived);

    ResumeRunRecords();
    WriteRunRecord(entry);
    const ssize_t written = read(working[0], arrived, sizeof arrived);

    dup2(savedStdout, STDOUT_FILENO);
    for (int fd : {savedStdout, closed[1], working[0], working[1]})
        close(fd);
    std::signal(SIGPIPE, previousHandler);

    EXPECT_EQ(said, "korvena: cannot write the run record to standard output (Broken pipe); "
                    "later records are skipped\n");
    EXPECT_EQ(skipped, -1) << "the later record was written: "
                           << std::string(arrived, std::size_t(std::max<ssize_t>(skipped, 0)));
    ASSERT_GT(written, 0);
    EXPECT_EQ(std::string(arrived, std::size_t(written)), RunRecord(entry) + "\n")
        << "only the resumed record, nothing left over from the failed one";
}

// How each old test's row was measured, in its JSON: the bytes of each request, one request at a
// time in one thread through the page cache, and the bytes moved and requests made by the row's
// timed phase, which a real run's last phase of that slot counted.
struct MeasuredRow {
    int Row;
    int64_t BlockBytes, Bytes, Ios;
};

struct HowMeasuredCase {
    const char *Device;
    uint16_t Blocks; // the setup door's file size, for the hard disk
    std::vector<MeasuredRow> Rows;
    std::vector<int> NoTest; // rows without a test of their own: no parameters
};

void PrintTo(const HowMeasuredCase &c, std::ostream *out) { *out << c.Device << "_" << c.Blocks; }

// CD: a file of 2 100 000 bytes, read in 1000 blocks of 2100 bytes from byte 1.
const HowMeasuredCase HowMeasuredCases[] = {
    {"HDD",
     120,
     {{0, 65535, 100 * 65535, 100},
      {1, 32768, 100 * 32768, 100},
      {2, 65535, 120 * 65535, 120},
      {3, 16, 16384, 1024}},
     {}},
    // A file shorter than the read phases: they deliver all of it but its first byte.
    {"HDD",
     30,
     {{0, 65535, 30 * 65535 - 1, 100},
      {1, 32768, 30 * 65535 - 1, 100},
      {2, 65535, 30 * 65535, 30},
      {3, 16, 16384, 1024}},
     {}},
    {"FDD", 100, {{0, 8, 131072, 16384}, {2, 1024, 131072, 128}, {3, 4, 512, 128}}, {1}},
    {"CD", 100, {{0, 2100, 2100000 - 1, 1000}, {3, 16, 16384, 1024}}, {1, 2}},
};

class HowMeasured : public testing::TestWithParam<HowMeasuredCase> {};

TEST_P(HowMeasured, EachRowSaysItsRequestsAndWhatTheyMoved) {
    const HowMeasuredCase &c = GetParam();
    TemporaryDrives drives;
    bench_test::ReadyForARealRun(drives, "measured", c.Device, c.Blocks);
    std::map<uint16_t, uint64_t> counted; // slot: the bytes its last phase counted
    progress::WatchPhaseEnds(
        [&](const progress::Reading &reading) { counted[reading.Slot] = reading.Done; });
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(MeasureRun("full", c.Device), 0);
    ::testing::internal::GetCapturedStdout();
    progress::WatchPhaseEnds(nullptr);
    unsetenv("KORVENA_HISTORY");

    const HistoryEntry entry = EntryOfRun("full", c.Device, 0, "", "korvena");
    const nlohmann::json line = nlohmann::json::parse(HistoryLine(entry));
    const nlohmann::json &figures = line.at("figures");
    ASSERT_EQ(figures.size(), 4u);
    for (const MeasuredRow &row : c.Rows) {
        SCOPED_TRACE("row " + std::to_string(row.Row));
        const nlohmann::json &figure = figures.at(std::size_t(row.Row));
        EXPECT_EQ(figure.at("mark"), "measured");
        EXPECT_EQ(figure.at("block_bytes"), row.BlockBytes);
        EXPECT_EQ(figure.at("queue_depth"), 1);
        EXPECT_EQ(figure.at("threads"), 1);
        EXPECT_EQ(figure.at("direct"), false);
        EXPECT_EQ(figure.at("engine"), "sync");
        EXPECT_EQ(figure.at("bytes"), row.Bytes);
        EXPECT_EQ(figure.at("ios"), row.Ios);
        const uint16_t slot = uint16_t(row.Row + 1); // the random result is slot 4
        EXPECT_EQ(int64_t(counted[slot]), row.Bytes) << "the bytes the phase counted";
    }
    for (int row : c.NoTest) {
        SCOPED_TRACE("row without a test " + std::to_string(row));
        const nlohmann::json &figure = figures.at(std::size_t(row));
        for (const char *key : {"block_bytes", "queue_depth", "engine", "bytes", "ios"})
            EXPECT_FALSE(figure.contains(key)) << key;
    }
}

INSTANTIATE_TEST_SUITE_P(OldTests, HowMeasured, testing::ValuesIn(HowMeasuredCases),
                         [](const testing::TestParamInfo<HowMeasuredCase> &info) {
                             return std::string(info.param.Device) + "_" +
                                    std::to_string(info.param.Blocks);
                         });

} // namespace
