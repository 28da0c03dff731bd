// SPDX-FileCopyrightText: 2026 The Korvena developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What a figure is worth: a file shortened under a test ends it as a read error and gives no
// figure; a phase the process was stopped in keeps its figure, marked disturbed; a random phase
// reads from the device no more than the pages it touches.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "appstate/app_state.h"
#include "bench/cd_rom.h"
#include "bench/floppy.h"
#include "bench/hard_disk.h"
#include "bench/transfer.h"
#include "bench_test_support.h"
#include "drive_test_support.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/script.h"
#include "platform/runtime/core/heap.h"
#include "platform/runtime/core/run_time.h"
#include "platform/runtime/errors/run_error.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t Noon = 12u * 3600 * 100;
constexpr int64_t Untouched[4] = {0, 1111, 2222, 3333};
constexpr int64_t UntouchedRandom = 4444;
constexpr uintmax_t DiscSize = 10000000; // the CD's file: blocks of 10 000 bytes from byte 1

class FigureTest : public ::testing::Test {
protected:
    void SetUp() override {
        bench_test::StartBenchMachine();
        SetTextStyle(DefaultFont, HorizDir, 1);
        std::copy(std::begin(Untouched), std::end(Untouched), App.SeqResults);
        App.RandResult = UntouchedRandom;
        heapBefore = HeapUsed();
        root = drives.Make("figures");
        for (const char letter : {'a', 'c', 'd'})
            drives.Map(letter);
        headless::SetClock(Noon);
        headless::SetClockStep(225);
    }
    void TearDown() override {
        headless::SetPollHook(nullptr);
        EXPECT_EQ(HeapUsed(), heapBefore) << "every test gives its block back";
    }

    // Runs hook at the clock reading number at (counted from 1) of the test run, the only polls
    // inside these tests.
    void AtClockReading(uint64_t at, std::function<void()> hook) {
        headless::SetPollHook([this, at, hook = std::move(hook)] {
            if (++readings == at)
                hook();
        });
    }

    TemporaryDrives drives;
    fs::path root;
    uint32_t heapBefore = 0;
    uint64_t readings = 0;
};

// --- A file shortened under the test ---

struct ShortenedCase {
    const char *Name;
    std::function<void()> Run;
    char Drive;
    const char *FileName;
    uint64_t AtReading; // the clock reading at which the file is cut
    uintmax_t CutTo;
    bool Written[5]; // [1..3] SeqResults, [4] RandResult: the figures kept from before the cut
};

class ShortenedFile : public FigureTest, public ::testing::WithParamInterface<ShortenedCase> {};

TEST_P(ShortenedFile, EndsTheTestAsAReadErrorWithNoFigure) {
    App.HddBlocks = 100;
    MakeSparseFile(root / "d" / "disc.img", DiscSize);
    const fs::path file = root / std::string(1, GetParam().Drive) / GetParam().FileName;
    AtClockReading(GetParam().AtReading, [&] { fs::resize_file(file, GetParam().CutTo); });
    try {
        GetParam().Run();
        ADD_FAILURE() << "the test gave figures for a file cut under it";
    } catch (const RunTimeError &error) {
        EXPECT_EQ(error.Code, DosErrorCode::DiskReadError);
        EXPECT_STREQ(error.Operation, "read");
        EXPECT_EQ(fs::path(error.HostPath).filename(), GetParam().FileName);
    }
    EXPECT_GE(readings, GetParam().AtReading) << "the file was never cut";
    for (int slot = 1; slot <= 3; ++slot) {
        if (GetParam().Written[slot]) {
            EXPECT_NE(App.SeqResults[slot], Untouched[slot]) << slot;
        } else {
            EXPECT_EQ(App.SeqResults[slot], Untouched[slot]) << slot;
        }
    }
    EXPECT_EQ(App.RandResult == UntouchedRandom, !GetParam().Written[4]);
}

// The hard-disk sequential test reads the clock at the write phase's start and end, then at each
// read phase's start (its file open) and end; the random tests at Randomize (before the open), at
// the start and at the end; the CD's sequential test at its reads' start (file open) and end.
INSTANTIATE_TEST_SUITE_P(
    Cuts, ShortenedFile,
    ::testing::Values(
        ShortenedCase{"HddRead64CutInHalf",
                      HddSequentialTest,
                      'c',
                      "testfile.tmp",
                      3,
                      3276750,
                      {false, false, false, true, false}},
        // One byte short is short: only the byte 0 that the reads skip is not owed.
        ShortenedCase{"HddRead64CutByOneByte",
                      HddSequentialTest,
                      'c',
                      "testfile.tmp",
                      3,
                      6553499,
                      {false, false, false, true, false}},
        ShortenedCase{"HddRead32CutToNothing",
                      HddSequentialTest,
                      'c',
                      "testfile.tmp",
                      5,
                      0,
                      {false, true, false, true, false}},
        // Another run's Rewrite empties the file between the write and the reads.
        ShortenedCase{"HddCutAfterTheWrite",
                      HddSequentialTest,
                      'c',
                      "testfile.tmp",
                      2,
                      0,
                      {false, false, false, true, false}},
        ShortenedCase{"HddRandomCutBeforeItsOpen",
                      [] { HddRandomTest("c:\\testfile.tmp"); },
                      'c',
                      "testfile.tmp",
                      1,
                      819200,
                      {}},
        ShortenedCase{"HddRandomCutDuringItsReads",
                      [] { HddRandomTest("c:\\testfile.tmp"); },
                      'c',
                      "testfile.tmp",
                      2,
                      0,
                      {}},
        ShortenedCase{"CdReadsCut", CdSequentialTest, 'd', "disc.img", 1, 3700001, {}},
        ShortenedCase{
            "CdReadsCutByOneByte", CdSequentialTest, 'd', "disc.img", 1, DiscSize - 1, {}},
        ShortenedCase{"CdRandomCutSinceFound", CdRandomTest, 'd', "disc.img", 1, 3700001, {}},
        ShortenedCase{"CdRandomCutToNothing", CdRandomTest, 'd', "disc.img", 1, 0, {}},
        // The floppy reads whole records: its sequential reads at their start, its random ones.
        ShortenedCase{"FloppyReadsCut",
                      [] { FloppySequentialTest("a:\\testfile.tmp"); },
                      'a',
                      "testfile.tmp",
                      3,
                      65537,
                      {false, false, false, true, false}},
        ShortenedCase{"FloppyRandomCut",
                      [] { FloppyRandomTest("a:\\testfile.tmp"); },
                      'a',
                      "testfile.tmp",
                      1,
                      0,
                      {}}),
    [](const ::testing::TestParamInfo<ShortenedCase> &info) { return info.param.Name; });

// --- A phase the process was stopped in ---

struct DisturbedCase {
    const char *Name;
    std::function<void()> Run;
    uint64_t AtReading; // SIGCONT arrives at this clock reading
    bool Marked[5];     // [1..3] SeqDisturbed, [4] RandDisturbed
};

class StoppedPhase : public FigureTest, public ::testing::WithParamInterface<DisturbedCase> {};

// The stop ends with SIGCONT just before a phase's reading: that phase's figure is kept, marked;
// the other phases' are not.
TEST_P(StoppedPhase, MarksOnlyThatPhasesFigure) {
    MakeSparseFile(root / "d" / "disc.img", DiscSize);
    App.HddBlocks = 3;
    AtClockReading(GetParam().AtReading, [] { std::raise(SIGCONT); });
    GetParam().Run();
    ASSERT_GE(readings, GetParam().AtReading);
    for (int slot = 1; slot <= 3; ++slot) {
        EXPECT_EQ(App.SeqDisturbed[slot], GetParam().Marked[slot]) << slot;
        if (GetParam().Marked[slot]) {
            EXPECT_GT(App.SeqResults[slot], 0) << "the figure is kept: " << slot;
        }
    }
    EXPECT_EQ(App.RandDisturbed, GetParam().Marked[4]);
    if (GetParam().Marked[4]) {
        EXPECT_GT(App.RandResult, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Phases, StoppedPhase,
    ::testing::Values(
        DisturbedCase{"HddWrite", HddSequentialTest, 2, {false, false, false, true, false}},
        DisturbedCase{"HddRead64", HddSequentialTest, 4, {false, true, false, false, false}},
        DisturbedCase{"HddRead32", HddSequentialTest, 6, {false, false, true, false, false}},
        // Between the write and the reads: no phase was running.
        DisturbedCase{"HddBetweenPhases", HddSequentialTest, 3, {}},
        DisturbedCase{"HddRandom",
                      [] { HddRandomTest("c:\\testfile.tmp"); },
                      3,
                      {false, false, false, false, true}},
        DisturbedCase{"FloppyWrite",
                      [] { FloppySequentialTest("a:\\testfile.tmp"); },
                      2,
                      {false, false, false, true, false}},
        DisturbedCase{"FloppyRead",
                      [] { FloppySequentialTest("a:\\testfile.tmp"); },
                      4,
                      {false, true, false, false, false}},
        DisturbedCase{"FloppyRandom",
                      [] { FloppyRandomTest("a:\\testfile.tmp"); },
                      2,
                      {false, false, false, false, true}},
        // The CD's figure reading comes after its reads' own: both measure from one start.
        DisturbedCase{"CdReads", CdSequentialTest, 3, {false, true, false, false, false}},
        DisturbedCase{"CdRandom", CdRandomTest, 3, {false, false, false, false, true}}),
    [](const ::testing::TestParamInfo<DisturbedCase> &info) { return info.param.Name; });

TEST_F(FigureTest, AnUndisturbedRunClearsTheMarksOfTheSlotsItWrites) {
    for (bool &disturbed : App.SeqDisturbed)
        disturbed = true;
    App.RandDisturbed = true;
    App.HddBlocks = 3;
    HddSequentialTest();
    for (int slot = 1; slot <= 3; ++slot)
        EXPECT_FALSE(App.SeqDisturbed[slot]) << slot;
    EXPECT_TRUE(App.RandDisturbed) << "the random slot is not this test's";
    HddRandomTest("c:\\testfile.tmp");
    EXPECT_FALSE(App.RandDisturbed);
}

// --- What a random phase reads from the device ---

// 512-byte blocks this process has read from devices so far.
uint64_t BlocksRead() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return uint64_t(usage.ru_inblock);
}

// A file of real data (holes cost no reads), flushed so that an open can drop its pages.
void WriteFlushedFile(const fs::path &path, uintmax_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    const std::vector<char> block(1 << 20, 'k');
    for (uintmax_t done = 0; done < size;) {
        const size_t n = size_t(std::min<uintmax_t>(block.size(), size - done));
        ASSERT_EQ(write(fd, block.data(), n), ssize_t(n));
        done += n;
    }
    ASSERT_EQ(fsync(fd), 0);
    close(fd);
}

// 400 blocks of 16 KB, 1600 pages: a file the kernel's read-ahead would read whole for 1024
// reads of 16 bytes, of which the reads touch about half.
constexpr uintmax_t RandomFileSize = 6553600;

struct RandomReadsCase {
    const char *Name;
    std::function<void(const fs::path &drive)> Prepare;
    std::function<void()> Run;
    char Drive;
    const char *FileName;
    int32_t Margin; // the records the test keeps clear of the file's end
};

class RandomPhaseReads : public FigureTest,
                         public ::testing::WithParamInterface<RandomReadsCase> {};

// Told that the reads are random, the kernel reads the pages they touch and no others; without
// the hint its read-ahead brings in the whole file, and the phase times a sequential read. The
// pages touched are found again from the generator's state at the phase's start. (The floppy's
// 128 KB file lies within one read-ahead, where the hint cannot show in the reads.)
TEST_P(RandomPhaseReads, ReadNoMoreThanThePagesTheyTouch) {
    // A disk, not memory: tmpfs counts no reads at all.
    const fs::path parent =
        fs::is_directory("/var/tmp") ? fs::path("/var/tmp") : fs::current_path();
    const fs::path drive = drives.Make("random-reads", parent) / std::string(1, GetParam().Drive);
    drives.Map(GetParam().Drive);
    GetParam().Prepare(drive);
    // The clock readings: Randomize, the phase's start (the seed drawn from) and its end.
    std::vector<uint64_t> blocks;
    std::vector<uint32_t> seeds;
    headless::SetPollHook([&] {
        blocks.push_back(BlocksRead());
        seeds.push_back(RunTime.RandSeed);
    });
    GetParam().Run();
    headless::SetPollHook(nullptr);
    ASSERT_EQ(blocks.size(), 3u);
    const uint64_t phaseBytes = (blocks[2] - blocks[1]) * 512;

    const uint64_t pageSize = uint64_t(sysconf(_SC_PAGESIZE));
    RunTime.RandSeed = seeds[1];
    const int32_t range = int32_t(RandomFileSize / 4) - GetParam().Margin;
    std::set<uint64_t> pages;
    for (int pass = 0; pass < RandomPasses; ++pass) {
        const uint64_t at = uint64_t(DrawRecord(range)) * 4;
        pages.insert(at / pageSize);
        pages.insert((at + 15) / pageSize);
    }

    // The same file read in order after its pages are dropped: the device's reads must show.
    const std::string path = std::string(1, GetParam().Drive) + ":\\" + GetParam().FileName;
    const uint64_t before = BlocksRead();
    ReadBlocks(path, 65535, 100, uint32_t(RandomFileSize));
    const uint64_t sequentialBytes = (BlocksRead() - before) * 512;
    if (sequentialBytes == 0)
        GTEST_SKIP() << parent << " shows no device reads (a file system in memory?)";

    // A few pages' worth for the file system's own blocks (an extent or checksum block).
    const uint64_t own = 16 * pageSize;
    EXPECT_LE(phaseBytes, pages.size() * pageSize + own)
        << pages.size() << " pages touched of a " << RandomFileSize << "-byte file";
    EXPECT_LT(phaseBytes, RandomFileSize * 3 / 4);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, RandomPhaseReads,
    ::testing::Values(RandomReadsCase{"HardDisk", [](const fs::path &) { App.HddBlocks = 400; },
                                      [] { HddRandomTest("c:\\testfile.tmp"); }, 'c',
                                      "testfile.tmp", 1000},
                      RandomReadsCase{"CdRom",
                                      [](const fs::path &drive) {
                                          WriteFlushedFile(drive / "disc.img", RandomFileSize);
                                      },
                                      CdRandomTest, 'd', "disc.img", 1024}),
    [](const ::testing::TestParamInfo<RandomReadsCase> &info) { return info.param.Name; });

} // namespace
